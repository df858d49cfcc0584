#pragma once

#include <QCursor>

// The program's table of numbered cursors: a window names a slot, and whoever loads a
// cursor fills the slot for the whole program. An empty slot is the normal arrow.
inline constexpr int crHandCursor = 5; // the pointing hand of the About box's links

void SetProgramCursor(int Slot, const QCursor& Cursor);
QCursor ProgramCursor(int Slot);
bool HasProgramCursor(int Slot);
