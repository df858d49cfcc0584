// Sonorel: plays Westwood AUD sound files.
#include "app/ProgramObjects.h"
#include "app/Unit2.h"
#include "resources/ResourcePaths.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication Application(argc, argv);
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

    CreateForms(QApplication::arguments().mid(1));
    Mainform->show();
    const int ExitCode = QApplication::exec();

    AfterMessageLoop();
    DestroyForms();
    return ExitCode;
}
