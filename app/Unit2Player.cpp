// The Player's life as the window sees it. The model holds the Player and the sound file
// it reads (Playback.h); the window decides when the Player is made, at its first show
// once the stored options are read, and when it ends, after the message loop or with the
// window. Calls none of the other files of the window.
#include "app/Unit2.h"

void TMainform::CreatePlayer() { Playback->CreatePlayer(); }

void TMainform::DestroyPlayer() { Playback->DestroyPlayer(); }
