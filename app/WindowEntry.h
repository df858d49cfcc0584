#pragma once

#include "app/CommandLine.h"

#include <string>

struct TEarlySound;

// The program is two parts. The program file itself loads none of Qt: it reads the
// command line and starts a file's sound (EarlySound.h) on the decoder, the player and
// the sound server's library alone, all in libsonorel-core.so. Only then does it load the
// second part, the window module, with Qt and everything the window needs, which takes
// longer to load than the sound takes to start.
//
// What the program hands to the window module's entry (SonorelWindowMain).
struct TWindowStart {
    // For QApplication: the arguments before "--", the program's name first, then a null
    // pointer, as argv is laid out; Qt takes its own options out of them.
    int QtCount = 0;
    char** QtArguments = nullptr;
    TWords AfterOptions; // the arguments after the first "--"
    // The sound started, for the model to adopt; null when none was (the model then
    // starts the file's sound itself, before the window is built). The module takes it.
    TEarlySound* Early = nullptr;
};

// The window's part: QApplication, the playback model over the sound started (or the
// model's own start of it), the main window and the message loop. Returns the program's
// exit status.
using TWindowMain = int (*)(TWindowStart* Start);
inline constexpr const char* WindowMainSymbol = "SonorelWindowMain";

// Loads the window module from where the installation puts it beside the program (or,
// in the build tree, from the program's own folder) and returns its entry; null, with
// the reason in Error, when it cannot be loaded.
TWindowMain LoadWindowModule(std::string& Error);
