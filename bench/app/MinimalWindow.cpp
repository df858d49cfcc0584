// The floor of a Qt Widgets program's start-up, for startup.sh to time beside Sonorel: a
// main window with a menu bar and a status bar, shown once, then quit.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    QMainWindow Window;
    Window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"), &App, &QApplication::quit);
    Window.statusBar()->showMessage(QStringLiteral("Ready"));
    Window.resize(420, 120);
    Window.show();
    // Queued behind the events of the first show.
    QTimer::singleShot(0, &App, &QApplication::quit);
    return App.exec();
}
