// The window module's entry: everything of the program that needs Qt's widgets, run
// once the program file has started the sound (app/main.cpp, WindowEntry.h).
#include "app/CommandLine.h"
#include "app/ProgramObjects.h"
#include "app/Unit2.h"
#include "app/WindowEntry.h"
#include "resources/ResourcePaths.h"

#include <QApplication>
#include <QIcon>

#include <utility>

extern "C" __attribute__((visibility("default"))) int SonorelWindowMain(TWindowStart* Start)
{
    // Qt takes its own options from the arguments before "--" and leaves the rest.
    QApplication Application(Start->QtCount, Start->QtArguments);
    const QByteArrayList Words = FileNameWords(Start->QtCount, Start->QtArguments, Start->AfterOptions);
    if (Start->SoundTried)
        CreateForms(Words, std::exchange(Start->Started, {}));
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
