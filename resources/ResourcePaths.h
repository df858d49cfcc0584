#pragma once

#include <QString>

// Where the program's drawn resources live inside its Qt resources.
namespace SonorelResources {
QString IconSvg();    // the loudspeaker, scalable
QString Icon32();     // the loudspeaker, 32 x 32
QString Icon16();     // the loudspeaker, 16 x 16
QString Paper();      // the sand-coloured paper under both dialogs, 160 x 160
QString HandCursor(); // pointing hand, 32 x 32, hot spot at the fingertip
inline constexpr int HandCursorHotX = 5;
inline constexpr int HandCursorHotY = 0;
} // namespace SonorelResources
