// The window as a user meets it in an X session (run under with-window-manager.sh: Xvfb,
// openbox, keys typed through the X server by xdotool, so that popups, focus and keyboard
// grabs are the real ones):
// - a name typed into the open dialog with the completion list showing and taken with
//   Return opens the file, leaves no popup on the screen, and the very next key reaches
//   the window;
// - Esc and Ctrl+Q close the window, also right after a menu was closed with Esc.
#include "AudBuilder.h"
#include "TestFiles.h"

#include "app/Glyphs.h"
#include "app/ProgramObjects.h"
#include "app/Unit2.h"
#include "audio/SimWaveBackend.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The top-level popups on the screen (a completion list, a menu).
QStringList VisiblePopups()
{
    QStringList Popups;
    for (const QWidget* Widget : QApplication::topLevelWidgets())
        if (Widget->isVisible() && Widget->windowType() == Qt::Popup)
            Popups << QString::fromLatin1(Widget->metaObject()->className());
    return Popups;
}

// Types into the focused window as a user would, in one go (the test's own code waits
// while the dialog runs): Ctrl+O, once the dialog has the keyboard the file's whole name
// ($1), which the completion list offers as it is typed, and Return; then waits until the
// dialog has gone.
const char* const UserOpens = R"SH(set -e
xdotool key ctrl+o
xdotool search --sync --onlyvisible --name '^Open AUD file' >/dev/null
for _ in $(seq 1 100); do
  [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = "Open AUD file..." ] && break
  sleep 0.1
done
sleep 0.5
xdotool type --delay 30 "$1"
sleep 1
xdotool key Return
for _ in $(seq 1 100); do
  xdotool search --onlyvisible --name '^Open AUD file' >/dev/null || exit 0
  sleep 0.1
done
exit 1
)SH";

} // namespace

class TestXSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup() { DestroyForms(); }
    void typedNameLeavesNoPopupAndNextKeyPlays();
    void keysThatClose_data();
    void keysThatClose();

private:
    // Shows a new main window and waits until it has the keyboard.
    static bool ShowActive();
    // Types Keys (xdotool key names, one press each, a pause between) into the focused window.
    static bool Type(const QStringList& Keys);
};

bool TestXSession::ShowActive()
{
    CreateForms({});
    Mainform->show();
    Mainform->activateWindow();
    return QTest::qWaitFor([] { return Mainform->isActiveWindow(); }, 10000);
}

bool TestXSession::Type(const QStringList& Keys)
{
    QProcess Keyboard;
    Keyboard.setProcessChannelMode(QProcess::ForwardedChannels);
    const QStringList Script{QStringLiteral("-c"), QStringLiteral("for key; do xdotool key \"$key\"; sleep 0.5; done"),
                             QStringLiteral("bash")};
    Keyboard.start(QStringLiteral("/bin/bash"), Script + Keys);
    return QTest::qWaitFor([&Keyboard] { return Keyboard.state() == QProcess::NotRunning; }, 30000)
        && Keyboard.exitStatus() == QProcess::NormalExit && Keyboard.exitCode() == 0;
}

void TestXSession::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(ActiveSimWaveBackend() != nullptr, "needs SONOREL_AUDIO=sim");
    // Nothing finishes playing: once started, the file plays for good.
    ActiveSimWaveBackend()->SetManual();
}

void TestXSession::typedNameLeavesNoPopupAndNextKeyPlays()
{
    QTemporaryDir Folder;
    QVERIFY(Folder.isValid());
    QVERIFY(ShowActive());
    // Twice: the window keeps its dialog, and the second use must hold as the first.
    for (const QString& Name : {QStringLiteral("tune.aud"), QStringLiteral("other.aud")}) {
        const QString Sound = Folder.filePath(Name);
        QVERIFY(WriteFile(Sound, AudBytes({.Chunks = AudBuilder::FullChunks(4)})));
        QProcess Keys;
        Keys.setProcessChannelMode(QProcess::ForwardedChannels);
        Keys.start(QStringLiteral("/bin/bash"),
                   {QStringLiteral("-c"), QString::fromLatin1(UserOpens), QStringLiteral("bash"), Sound});
        QTRY_VERIFY_WITH_TIMEOUT(Keys.state() == QProcess::NotRunning, 60000);
        QCOMPARE(Keys.exitCode(), 0);
        QCOMPARE(Mainform->LoadedFileName(), Sound);

        QTest::qWait(500); // a popup left behind has had time to show
        QCOMPARE(VisiblePopups(), QStringList());
        // The first Space after the dialog starts playing the file just opened.
        QVERIFY(Type({QStringLiteral("space")}));
        QTRY_COMPARE_WITH_TIMEOUT(Mainform->PlayBtnGlyph(), int(glPause), 5000);
    }
}

void TestXSession::keysThatClose_data()
{
    QTest::addColumn<QStringList>("Keys");
    QTest::addColumn<bool>("Closes");
    QTest::newRow("Esc") << QStringList{QStringLiteral("Escape")} << true;
    QTest::newRow("Ctrl+Q") << QStringList{QStringLiteral("ctrl+q")} << true;
    QTest::newRow("Esc closing the File menu only")
        << QStringList{QStringLiteral("alt+f"), QStringLiteral("Escape")} << false;
    QTest::newRow("Esc after the File menu was closed with Esc")
        << QStringList{QStringLiteral("alt+f"), QStringLiteral("Escape"), QStringLiteral("Escape")} << true;
    QTest::newRow("Esc after the Options menu was closed with Esc")
        << QStringList{QStringLiteral("alt+o"), QStringLiteral("Escape"), QStringLiteral("Escape")} << true;
}

void TestXSession::keysThatClose()
{
    QFETCH(QStringList, Keys);
    QFETCH(bool, Closes);
    QVERIFY(ShowActive());
    QVERIFY(Type(Keys));
    if (Closes) {
        QTRY_VERIFY_WITH_TIMEOUT(!Mainform->isVisible(), 5000);
    } else {
        QTest::qWait(1000);
        QVERIFY(Mainform->isVisible());
        QCOMPARE(VisiblePopups(), QStringList()); // the menu itself did close
    }
}

QTEST_MAIN(TestXSession)
#include "tst_xsession.moc"
