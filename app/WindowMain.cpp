// The window module's entry: everything of the program that needs Qt, run once the
// program file has started the sound (app/main.cpp, WindowEntry.h).
#include "app/CommandLine.h"
#include "app/EarlySound.h"
#include "app/ProgramObjects.h"
#include "app/SoundFirst.h"
#include "app/Unit2.h"
#include "app/WindowEntry.h"
#include "audio/Trace.h"
#include "resources/ResourcePaths.h"

#include <QApplication>
#include <QIcon>
#include <QLoggingCategory>

#include <memory>

namespace {

// What the sound device decides and every error it meets; off unless asked for with
// QT_LOGGING_RULES="sonorel.audio.debug=true".
Q_LOGGING_CATEGORY(AudioLog, "sonorel.audio", QtInfoMsg)

void RouteAudioTrace(const char* Line) { qCDebug(AudioLog, "%s", Line); }

} // namespace

extern "C" __attribute__((visibility("default"))) int SonorelWindowMain(TWindowStart* Start)
{
    const std::unique_ptr<TEarlySound> Early(Start->Early);
    Start->Early = nullptr;
    // The application's title; message boxes carry it as their caption. (Not the
    // display name, which X11 would append to every window title.)
    QCoreApplication::setApplicationName(QStringLiteral("Sonorel"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    // The device's trace goes to the log only while its category is on: the check costs
    // the device nothing when it is off. What it traced while the program file started
    // the sound was held for the log (HoldAudioTrace) and comes first.
    ReleaseAudioTrace(AudioLog().isDebugEnabled() ? &RouteAudioTrace : nullptr);

    // Qt takes its own options from the arguments before "--" and leaves the rest.
    QApplication Application(Start->QtCount, Start->QtArguments);
    const QByteArrayList Words = ByteArraysOf(FileNameWords(Start->QtCount, Start->QtArguments, Start->AfterOptions));
    if (Early != nullptr)
        CreateForms(Words, AdoptSound(*Early));
    else
        CreateForms(Words, true); // a file named starts playing before the window is built

    // The drawn sizes only: a scalable icon would load the SVG plugins and render the
    // picture before the window shows. Desktops take the scalable one from the icon
    // theme, where the installation puts it. Set after the sound has started: reading
    // the pictures loads Qt's image plugins.
    QIcon Icon;
    Icon.addFile(SonorelResources::Icon16());
    Icon.addFile(SonorelResources::Icon32());
    QApplication::setWindowIcon(Icon);

    Mainform->show();
    const int ExitCode = QApplication::exec();

    AfterMessageLoop();
    DestroyForms();
    return ExitCode;
}
