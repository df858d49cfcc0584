#pragma once

#include <QIcon>

#include <array>

class QPalette;

// The tool bar's eight 16 x 16 glyphs, drawn in the palette's button-text colour on
// transparent, each with a distinct form for disabled buttons. On a light palette
// (black text) that is the classic greyed, embossed look; on a dark one a dimmed shape
// without the white emboss, which there would outshine the enabled glyphs.
enum TGlyph {
    glPlay = 0,     // a triangle pointing right
    glPause = 1,    // two upright bars
    glStop = 2,     // a filled square
    glEject = 3,    // a triangle pointing up above a flat bar
    glToStart = 4,  // an upright bar, then two triangles pointing left
    glBackward = 5, // two triangles pointing left
    glForward = 6,  // two triangles pointing right
    glToEnd = 7,    // two triangles pointing right, then an upright bar
};

inline constexpr int GlyphCount = 8;
inline constexpr int GlyphSize = 16;

std::array<QIcon, GlyphCount> MakeGlyphs(const QPalette& Colours);
