// Sonorel: plays Westwood AUD sound files.
#include "app/CommandLine.h"
#include "app/ProgramObjects.h"
#include "app/Unit2.h"
#include "audio/Trace.h"
#include "resources/ResourcePaths.h"

#include <QApplication>
#include <QIcon>
#include <QLoggingCategory>

#include <csignal>
#include <cstdio>

namespace {

// What the sound device decides and every error it meets; off unless asked for with
// QT_LOGGING_RULES="sonorel.audio.debug=true".
Q_LOGGING_CATEGORY(AudioLog, "sonorel.audio", QtInfoMsg)

void RouteAudioTrace(const char* Line) { qCDebug(AudioLog, "%s", Line); }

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

    // Qt takes its own options from the arguments before "--" and leaves the rest.
    int QtCount = static_cast<int>(Line.QtArguments.size()) - 1;
    QApplication Application(QtCount, Line.QtArguments.data());
    // The application's title; message boxes carry it as their caption. (Not the
    // display name, which X11 would append to every window title.)
    QApplication::setApplicationName(QStringLiteral("Sonorel"));
    QApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    // The drawn sizes only: a scalable icon would load the SVG plugins and render the
    // picture before the window shows. Desktops take the scalable one from the icon
    // theme, where the installation puts it.
    QIcon Icon;
    Icon.addFile(SonorelResources::Icon16());
    Icon.addFile(SonorelResources::Icon32());
    QApplication::setWindowIcon(Icon);
    // The device's trace goes to the log only while its category is on: the check costs
    // the device nothing when it is off.
    if (AudioLog().isDebugEnabled())
        SetAudioTraceSink(&RouteAudioTrace);

    // A file named on the command line starts playing before the window is built.
    CreateForms(FileNameWords(QtCount, Line.QtArguments.data(), Line.AfterOptions), true);
    Mainform->show();
    const int ExitCode = QApplication::exec();

    AfterMessageLoop();
    DestroyForms();
    return ExitCode;
}
