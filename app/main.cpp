// Sonorel: plays Westwood AUD sound files.
//
// The program file loads none of Qt. A file named on the command line starts playing
// here, on the decoder, the player and the sound server's library alone, before the
// window module (WindowEntry.h) and Qt are loaded, so that the first sample is heard as
// soon as the sound server's own client would play it; the window is then built around
// the sound.
#include "app/CommandLine.h"
#include "app/EarlySound.h"
#include "app/WindowEntry.h"
#include "audio/Trace.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Qt's own options (-style, -platform, ...) come out of the words only when QApplication
// reads them. Without a word that begins with "-" before "--" there is none, and the
// words are known before there is an application.
bool WordsKnownBeforeQt(int QtCount, char** QtArguments)
{
    for (int Index = 1; Index < QtCount; ++Index)
        if (QtArguments[Index][0] == '-')
            return false;
    return true;
}

bool EnvironmentHas(const char* Name)
{
    const char* Value = std::getenv(Name);
    return Value != nullptr && Value[0] != '\0';
}

// With no display named and no platform asked for, QApplication will refuse to start:
// no sound then, not a few milliseconds of it before the program ends.
bool WindowPossible()
{
    return EnvironmentHas("DISPLAY") || EnvironmentHas("WAYLAND_DISPLAY") || EnvironmentHas("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char* argv[])
{
    // A write past the file-size limit (ulimit -f) would otherwise end the program at
    // once, with no word and a stale lock beside the options file; ignored, the write
    // fails with EFBIG and the close reports it like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);

    // --help and --version answer before anything else, so they work where there is no
    // display to connect to.
    TCommandLine Line = ParseCommandLine(argc, argv);
    if (Line.Request != TCommandLine::crRun) {
        std::fputs(Line.Request == TCommandLine::crHelp ? UsageText() : VersionText(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    TWindowStart Start;
    Start.QtCount = static_cast<int>(Line.QtArguments.size()) - 1;
    Start.QtArguments = Line.QtArguments.data();
    Start.AfterOptions = Line.AfterOptions;
    std::unique_ptr<TEarlySound> Early;
    if (WordsKnownBeforeQt(Start.QtCount, Start.QtArguments) && WindowPossible()) {
        // The device's lines wait for the log, which the window module sets up.
        HoldAudioTrace();
        Early
            = StartEarlySound(FileNameWords(Start.QtCount, Start.QtArguments, Start.AfterOptions), ProgramDirectory());
    }

    std::string Error;
    const TWindowMain WindowMain = LoadWindowModule(Error);
    if (WindowMain == nullptr) {
        Early.reset(); // stops the sound
        std::fprintf(stderr, "sonorel: the window cannot be loaded: %s\n", Error.c_str());
        return 1;
    }
    Start.Early = Early.release(); // the module takes it over
    return WindowMain(&Start);
}
