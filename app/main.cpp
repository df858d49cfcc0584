// Sonorel: plays Westwood AUD sound files.
#include "app/ProgramObjects.h"
#include "app/Unit2.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication Application(argc, argv);
    // The application's title; message boxes carry it as their caption. (Not the
    // display name, which X11 would append to every window title.)
    QApplication::setApplicationName(QStringLiteral("Sonorel"));
    QApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    QIcon Icon;
    Icon.addFile(QStringLiteral(":/sonorel/icon-16.png"));
    Icon.addFile(QStringLiteral(":/sonorel/icon-32.png"));
    Icon.addFile(QStringLiteral(":/sonorel/icon.svg"));
    QApplication::setWindowIcon(Icon);

    CreateForms(QApplication::arguments().mid(1));
    Mainform->show();
    const int ExitCode = QApplication::exec();

    AfterMessageLoop();
    DestroyForms();
    return ExitCode;
}
