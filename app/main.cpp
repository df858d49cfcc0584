// Sonorel: plays Westwood AUD sound files.
//
// The program file needs Qt Core and the sound server's library only. A file named on
// the command line starts playing here, before the window module (WindowEntry.h) and its
// libraries are loaded, so that the first sample is heard as soon as the sound server's
// own client would play it; the window is then built around the sound.
#include "app/CommandLine.h"
#include "app/Playback.h"
#include "app/SoundFirst.h"
#include "app/WindowEntry.h"
#include "audio/Trace.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <csignal>
#include <cstdio>
#include <string>

namespace {

// What the sound device decides and every error it meets; off unless asked for with
// QT_LOGGING_RULES="sonorel.audio.debug=true".
Q_LOGGING_CATEGORY(AudioLog, "sonorel.audio", QtInfoMsg)

void RouteAudioTrace(const char* Line) { qCDebug(AudioLog, "%s", Line); }

// Qt's own options (-style, -platform, ...) come out of the words only when QApplication
// reads them. Without a word that begins with "-" before "--" there is none, and the
// words are known before there is an application.
bool WordsKnownBeforeQt(int QtCount, char** QtArguments)
{
    for (int Index = 1; Index < QtCount; ++Index) {
        if (QtArguments[Index][0] == '-')
            return false;
    }
    return true;
}

// With no display named and no platform asked for, QApplication will refuse to start:
// no sound then, not a few milliseconds of it before the program ends.
bool WindowPossible()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char* argv[])
{
    // A write past the file-size limit (ulimit -f) would otherwise end the program at
    // once, with no word and a stale lock beside the options file; ignored, the write
    // fails with EFBIG and the close reports it like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);

    // --help and --version answer before QApplication exists, so they work where there
    // is no display to connect to.
    TCommandLine Line = ParseCommandLine(argc, argv);
    if (Line.Request != TCommandLine::crRun) {
        std::fputs(Line.Request == TCommandLine::crHelp ? UsageText() : VersionText(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    // The application's title; message boxes carry it as their caption. (Not the
    // display name, which X11 would append to every window title.)
    QCoreApplication::setApplicationName(QStringLiteral("Sonorel"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    // The device's trace goes to the log only while its category is on: the check costs
    // the device nothing when it is off.
    if (AudioLog().isDebugEnabled())
        SetAudioTraceSink(&RouteAudioTrace);

    TWindowStart Start;
    Start.QtCount = static_cast<int>(Line.QtArguments.size()) - 1;
    Start.QtArguments = Line.QtArguments.data();
    Start.AfterOptions = Line.AfterOptions;
    // What the sound's threads report meanwhile waits for the window's message loop.
    if (WordsKnownBeforeQt(Start.QtCount, Start.QtArguments) && WindowPossible()) {
        Start.SoundTried = true;
        Start.Started = StartSound(FileNameWords(Start.QtCount, Start.QtArguments, Start.AfterOptions));
    }

    std::string Error;
    const TWindowMain WindowMain = LoadWindowModule(Error);
    if (WindowMain == nullptr) {
        delete Start.Started.Playback; // stops the sound
        std::fprintf(stderr, "sonorel: the window cannot be loaded: %s\n", Error.c_str());
        return 1;
    }
    return WindowMain(&Start);
}
