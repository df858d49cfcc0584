// The program's single Player, from its creation to its destruction, and the stop that
// ends one playback. Calls no other file of the window: loading, the menu and the
// transport all stop playback through here.
//
// The whole life, in order:
//   1. CreatePlayer (from FormShow, once the stored options are read): the Player is
//      made and the fill procedure is pointed at the window's sound file. Nothing fills
//      before there is a Player, so the file is wired no earlier.
//   2. Each pass, the transport sets the format, the fill procedure and the window's
//      notification (ConfigurePlayer in Unit2Transport.cpp) and plays; StopPlayback
//      ends a pass.
//   3. DestroyPlayer (after the message loop, or with the window): the Player is
//      stopped first, so that no fill on the completion thread is still reading; then
//      the file is closed and unwired, so that the fill procedure is never left
//      pointing at a file that is gone; the Player is destroyed last.
#include "app/ProgramObjects.h"
#include "app/Unit2.h"
#include "aud/AudFill.h"
#include "audio/Player.h"

void TMainform::CreatePlayer()
{
    Player = new TPlayer();
    AudFillSetFile(&AudFile);
}

void TMainform::StopPlayback()
{
    if (Player == nullptr)
        return;
    Player->Stop();
    // An error of the playback just ended belongs to it, not to the next one.
    Player->TakeFillError();
    ++FPlayback;
}

void TMainform::DestroyPlayer()
{
    if (Player != nullptr)
        Player->Stop();
    AudFile.Close();
    AudFillSetFile(nullptr);
    delete Player;
    Player = nullptr;
}
