#pragma once

#include "app/SoundFirst.h"

#include <QByteArrayList>

#include <string>

// The program is two parts. The program file itself needs Qt Core and the sound server's
// library only: it reads the command line and starts a file's sound (StartSound), and
// only then loads the second part, the window module, with Qt's widget, drawing and
// session-bus libraries, which take longer to load than the sound takes to start.
//
// What the program hands to the window module's entry (SonorelWindowMain).
struct TWindowStart {
    // For QApplication: the arguments before "--", the program's name first, then a null
    // pointer, as argv is laid out; Qt takes its own options out of them.
    int QtCount = 0;
    char** QtArguments = nullptr;
    QByteArrayList AfterOptions; // the arguments after the first "--"
    // StartSound has run (Started is what it gave): the window does not start the sound
    // again, even when it started nothing.
    bool SoundTried = false;
    TStartedSound Started;
};

// The window's part: QApplication, the main window over the sound started (or, when
// none was tried, the window's first show starting it) and the message loop. Returns the
// program's exit status.
using TWindowMain = int (*)(TWindowStart* Start);
inline constexpr const char* WindowMainSymbol = "SonorelWindowMain";

// Loads the window module from where the installation puts it beside the program (or,
// in the build tree, from the program's own folder) and returns its entry; null, with
// the reason in Error, when it cannot be loaded.
TWindowMain LoadWindowModule(std::string& Error);
