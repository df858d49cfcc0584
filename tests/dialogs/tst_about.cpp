#include "../app/ModalAnswerer.h"
#include "dialogs/About.h"
#include "dialogs/ClickLabel.h"
#include "dialogs/ProgramCursors.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <memory>
#include <random>

// Stands in for the desktop's handlers of the links: records what it was asked to open
// and the colour the link label had at that moment.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
    QList<QColor> ColourWhenOpened;
    QLabel* Watched = nullptr;

public Q_SLOTS:
    void Open(const QUrl& Url)
    {
        Opened.append(Url);
        if (Watched)
            ColourWhenOpened.append(Watched->palette().color(QPalette::WindowText));
    }
};

// One move of the window as the shake's first random draw of each step sees it.
struct TShakeStep {
    QPoint Pos;
    QString Caption;
    bool OKEnabled;
};

// An xdg-open of the test's own in a temporary directory that is all of PATH while it
// lives. On every start it writes its process id to "pid", then its arguments (their
// count, then one to a line) to "args", then runs Body (in which $D is the directory).
// Script, if given, is written in its place.
class TFakeOpener {
public:
    explicit TFakeOpener(const QString& Body, const QByteArray& Script = {})
    {
        QFile File(Dir.filePath(QStringLiteral("xdg-open")));
        if (!File.open(QIODevice::WriteOnly))
            return;
        const QString D = Dir.path();
        File.write(Script.isEmpty() ? QStringLiteral("#!/bin/sh\n"
                                                     "PATH=/usr/local/bin:/usr/bin:/bin\n"
                                                     "D='%1'\n"
                                                     "echo $$ > \"$D/pid\"\n"
                                                     "printf '%s\\n' \"$#\" \"$@\" > \"$D/args.new\"\n"
                                                     "mv \"$D/args.new\" \"$D/args\"\n"
                                                     "%2\n")
                                          .arg(D, Body)
                                          .toUtf8()
                                    : Script);
        File.close();
        File.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SavedPath = qgetenv("PATH");
        qputenv("PATH", D.toLocal8Bit());
    }
    ~TFakeOpener() { qputenv("PATH", SavedPath); }

    QString File(const QString& Name) const { return Dir.filePath(Name); }
    QByteArray Read(const QString& Name) const
    {
        QFile F(File(Name));
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }
    // Lets a Body that waits for the file "release" go on.
    void Release() const { QFile(File(QStringLiteral("release"))).open(QIODevice::WriteOnly); }
    // Whether the program it started is still there and not ended (a zombie has ended).
    bool Running() const
    {
        const QByteArray Pid = Read(QStringLiteral("pid")).trimmed();
        QFile Stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(Pid)));
        if (Pid.isEmpty() || !Stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray Line = Stat.readAll();
        const qsizetype State = Line.lastIndexOf(')') + 2; // after "pid (name) "
        return State < Line.size() && Line.at(State) != 'Z';
    }

    QTemporaryDir Dir;
    QByteArray SavedPath;
};

// Waits for the file "release" in the fake opener's directory, or for the directory to go.
static const QString WaitForRelease
    = QStringLiteral("while [ -d \"$D\" ] && [ ! -e \"$D/release\" ]; do sleep 0.02; done");

class TestAbout : public QObject {
    Q_OBJECT

private:
    TUrlRecorder Recorder;
    QTemporaryDir NoOpener; // an empty PATH: the desktop's own xdg-open is never run here
    QByteArray SavedPath;

    // Shows Box at Start and runs one shake on a given screen, answering every draw
    // with Draw(range) and recording the window at each step.
    static QList<TShakeStep> Shake(TAboutBox& Box, QPoint Start, QRect Screen, std::function<int(int)> Draw,
                                   std::function<void(int)> AtStep = {})
    {
        QList<TShakeStep> Steps;
        Box.show();
        Box.move(Start);
        Box.SetShakeScreen([Screen] { return Screen; });
        Box.SetShakeRandom([&Box, &Steps, Draw, AtStep](int Range) {
            if (Range == 2) {
                Steps.append({Box.pos(), Box.windowTitle(), Box.OKBtn->isEnabled()});
                if (AtStep)
                    AtStep(int(Steps.size()) - 1);
            }
            return Draw(Range);
        });
        Box.Image2Click();
        return Steps;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Without an xdg-open the links go to Qt, and so to the handlers below.
        SavedPath = qgetenv("PATH");
        qputenv("PATH", NoOpener.path().toLocal8Bit());
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &Recorder, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &Recorder, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &Recorder, "Open");
    }

    void init()
    {
        Recorder.Opened.clear();
        Recorder.ColourWhenOpened.clear();
        Recorder.Watched = nullptr;
    }

    void cleanupTestCase()
    {
        qputenv("PATH", SavedPath);
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    // The shown texts: the product's own, and the addresses behind the links.
    void texts()
    {
        TAboutBox Box;
        QCOMPARE(Box.windowTitle(), QStringLiteral("About..."));
        QCOMPARE(Box.Label7->text(), QStringLiteral("Sonorel"));
        QCOMPARE(Box.Label9->text(), QStringLiteral("Version 1.0 for Linux"));
        QCOMPARE(Box.Label4->text(), QStringLiteral("eMail:"));
        QCOMPARE(Box.Label5->text(), QStringLiteral("WWW:"));
        QCOMPARE(Box.OKBtn->text(), QStringLiteral("Ok"));
        QCOMPARE(Box.Label1->text(), QStringLiteral("(%1)").arg(TAboutBox::AuthorEMail()));
        QCOMPARE(Box.Label6->text(), TAboutBox::WebPage());
        QVERIFY(Box.Label3->text().contains(QStringLiteral("Tarnwick")));
        QVERIFY(TAboutBox::AuthorEMail().endsWith(QStringLiteral("@example.org")));
        QVERIFY(QUrl(TAboutBox::WebPage()).host().endsWith(QStringLiteral("example.org")));
        // The author's name link must end before the address beside it begins.
        QVERIFY(Box.Label2->geometry().right() < Box.Label1->x());
    }

    void linkColours_data()
    {
        QTest::addColumn<int>("Link");
        QTest::addColumn<Qt::MouseButton>("Button");
        QTest::addColumn<bool>("ReleaseAway");
        QTest::addColumn<QString>("ExpectedUrl");
        QTest::newRow("author, left button")
            << 2 << Qt::LeftButton << false << (QStringLiteral("mailto:") + TAboutBox::AuthorEMail());
        QTest::newRow("web page, left button") << 6 << Qt::LeftButton << false << TAboutBox::WebPage();
        QTest::newRow("author, right button") << 2 << Qt::RightButton << false << QString();
        QTest::newRow("web page, right button") << 6 << Qt::RightButton << false << QString();
        QTest::newRow("left button released away") << 6 << Qt::LeftButton << true << QString();
    }

    // A link turns red while pressed and blue at the release; a left click opens its
    // link while still red, other buttons and releases away from it open nothing.
    void linkColours()
    {
        QFETCH(int, Link);
        QFETCH(Qt::MouseButton, Button);
        QFETCH(bool, ReleaseAway);
        QFETCH(QString, ExpectedUrl);
        TAboutBox Box;
        Box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Box));
        TClickLabel* Label = Link == 2 ? Box.Label2 : Box.Label6;
        Recorder.Watched = Label;
        const QColor Red(255, 0, 0), Blue(0, 0, 255);
        QCOMPARE(Label->palette().color(QPalette::WindowText), Blue);

        QTest::mousePress(Label, Button, {}, QPoint(3, 3));
        QCOMPARE(Label->palette().color(QPalette::WindowText), Red);
        QTest::mouseRelease(Label, Button, {}, ReleaseAway ? QPoint(-20, -20) : QPoint(3, 3));
        QCOMPARE(Label->palette().color(QPalette::WindowText), Blue);

        if (ExpectedUrl.isEmpty()) {
            QVERIFY(Recorder.Opened.isEmpty());
        } else {
            QCOMPARE(Recorder.Opened, QList<QUrl>{QUrl(ExpectedUrl)});
            QCOMPARE(Recorder.ColourWhenOpened, QList<QColor>{Red});
        }
    }

    void linkWithoutHandler_data()
    {
        QTest::addColumn<int>("Link");
        QTest::addColumn<QString>("Scheme");
        QTest::addColumn<QString>("Message");
        QTest::newRow("no mail program")
            << 2 << QStringLiteral("mailto")
            << QStringLiteral("Cannot open the link \"mailto:sonorel@example.org\": the desktop has no program that "
                              "opens it.");
        QTest::newRow("no browser")
            << 6 << QStringLiteral("https")
            << QStringLiteral("Cannot open the link \"https://www.example.org/sonorel/\": the desktop has no program "
                              "that opens it.");
    }

    // A link the desktop cannot open is said so in a box, caption "Sonorel", one OK.
    void linkWithoutHandler()
    {
        QFETCH(int, Link);
        QFETCH(QString, Scheme);
        QFETCH(QString, Message);
        // A handler without the slot it names: the desktop's open fails, as where no
        // program is installed for the link.
        QDesktopServices::setUrlHandler(Scheme, &Recorder, "NoSuchSlot");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*NoSuchSlot.*")));
        TAboutBox Box;
        Box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Box));
        QStringList Shown;
        QTimer::singleShot(0, this, [&Shown] {
            if (auto* Modal = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                Shown << Modal->windowTitle() << Modal->text() << QString::number(Modal->buttons().size());
                Modal->accept();
            }
        });
        QTest::mouseClick(Link == 2 ? Box.Label2 : Box.Label6, Qt::LeftButton, {}, QPoint(3, 3));
        QDesktopServices::setUrlHandler(Scheme, &Recorder, "Open");
        QCOMPARE(Shown, (QStringList{QStringLiteral("Sonorel"), Message, QStringLiteral("1")}));
        QVERIFY(Box.isVisible()); // the About box stays open
    }

    void linkProgram_data()
    {
        QTest::addColumn<int>("Link");
        QTest::addColumn<QString>("Body");
        QTest::addColumn<QByteArray>("Script");
        QTest::addColumn<QString>("Message");
        const QString Mail = QStringLiteral("mailto:sonorel@example.org");
        const QString Web = QStringLiteral("https://www.example.org/sonorel/");
        const auto NotOpened = [](const QString& Link) {
            return QStringLiteral("Cannot open the link \"%1\": the desktop has no program that opens it.").arg(Link);
        };
        // Exit statuses as xdg-open gives them: 3 where no program for the link was
        // found, 4 where the one found failed.
        QTest::newRow("mail program missing") << 2 << QStringLiteral("exit 3") << QByteArray() << NotOpened(Mail);
        QTest::newRow("browser missing") << 6 << QStringLiteral("exit 3") << QByteArray() << NotOpened(Web);
        QTest::newRow("browser failed") << 6 << QStringLiteral("exit 4") << QByteArray() << NotOpened(Web);
        QTest::newRow("mail opened") << 2 << QStringLiteral("exit 0") << QByteArray() << QString();
        QTest::newRow("web page opened, after a while")
            << 6 << QStringLiteral("sleep 0.3; exit 0") << QByteArray() << QString();
        QTest::newRow("xdg-open cannot start")
            << 6 << QString() << QByteArray("#!/nonexistent/interpreter\n") << NotOpened(Web);
    }

    // Where xdg-open is installed, a link is handed to it as its single argument, and its
    // failure to start or a failed exit is said in the box (caption "Sonorel", one OK).
    void linkProgram()
    {
        QFETCH(int, Link);
        QFETCH(QString, Body);
        QFETCH(QByteArray, Script);
        QFETCH(QString, Message);
        TFakeOpener Opener(Body, Script);
        TModalAnswerer Answerer;
        TAboutBox Box;
        Box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Box));
        QTest::mouseClick(Link == 2 ? Box.Label2 : Box.Label6, Qt::LeftButton, {}, QPoint(3, 3));
        if (Script.isEmpty()) {
            QTRY_VERIFY(QFile::exists(Opener.File(QStringLiteral("args"))));
            const QString Url = Link == 2 ? QStringLiteral("mailto:") + TAboutBox::AuthorEMail() : TAboutBox::WebPage();
            QCOMPARE(Opener.Read(QStringLiteral("args")), "1\n" + Url.toUtf8() + "\n");
            QTRY_VERIFY(!Opener.Running());
        }
        if (Message.isEmpty()) {
            QTest::qWait(300); // room for a box that should not come
            QCOMPARE(Answerer.Texts, QStringList());
        } else {
            QTRY_COMPARE(Answerer.Texts, QStringList{Message});
            QCOMPARE(Answerer.Captions, QStringList{QStringLiteral("Sonorel")});
            QCOMPARE(Answerer.ButtonCounts, QList<int>{1});
        }
        QVERIFY(Box.isVisible());           // the About box stays open
        QVERIFY(Recorder.Opened.isEmpty()); // nothing went to Qt's way of opening
    }

    // xdg-open is not waited for and lives on when the box closes; its failure is still
    // said after the box has gone.
    void linkProgramOutlivesTheBox()
    {
        TFakeOpener Opener(WaitForRelease + QStringLiteral("; exit 3"));
        TModalAnswerer Answerer;
        auto Box = std::make_unique<TAboutBox>();
        Box->show();
        QVERIFY(QTest::qWaitForWindowExposed(Box.get()));
        QTest::mouseClick(Box->Label6, Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY(Opener.Running()); // the click came back while xdg-open runs
        Box.reset();
        QTest::qWait(100);
        QVERIFY(Opener.Running());
        QCOMPARE(Answerer.Texts, QStringList());
        Opener.Release();
        QTRY_COMPARE(
            Answerer.Texts,
            QStringList{QStringLiteral("Cannot open the link \"%1\": the desktop has no program that opens it.")
                            .arg(TAboutBox::WebPage())});
    }

    // xdg-open lives on when the program ends: this suite runs itself with this function
    // only, where it opens the web page and ends at once.
    void linkProgramOutlivesTheProgram()
    {
        if (qEnvironmentVariableIsSet("SONOREL_TEST_OPEN_AND_END")) {
            qputenv("PATH", qgetenv("SONOREL_TEST_OPEN_AND_END")); // the fake's directory
            TAboutBox Box;
            Box.Label6Click();
            // Ends once xdg-open runs, not before it has even started.
            QTRY_VERIFY(QFile::exists(qEnvironmentVariable("SONOREL_TEST_OPEN_AND_END") + QStringLiteral("/args")));
            return;
        }
        TFakeOpener Opener(WaitForRelease);
        QProcess Self;
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        Environment.insert(QStringLiteral("SONOREL_TEST_OPEN_AND_END"), Opener.Dir.path());
        Self.setProcessEnvironment(Environment);
        Self.setProcessChannelMode(QProcess::MergedChannels);
        Self.start(QCoreApplication::applicationFilePath(), {QStringLiteral("linkProgramOutlivesTheProgram")});
        QVERIFY(Self.waitForFinished(120000));
        QVERIFY2(Self.exitStatus() == QProcess::NormalExit && Self.exitCode() == 0, Self.readAll().constData());
        QTRY_VERIFY(QFile::exists(Opener.File(QStringLiteral("args"))));
        QVERIFY(Opener.Running());
        Opener.Release();
        QTRY_VERIFY(!Opener.Running());
    }

    void shellOpen_data()
    {
        QTest::addColumn<QString>("Target");
        QTest::addColumn<QString>("Parameters");
        QTest::addColumn<QString>("Directory");
        QTest::addColumn<int>("Result");
        QTest::addColumn<QString>("Opened");
        const QString Mail = QStringLiteral("mailto:");
        QTest::newRow("79-character target")
            << Mail + QString(72, u'a') << QString() << QString() << SE_OPENED << Mail + QString(72, u'a');
        QTest::newRow("80-character target")
            << Mail + QString(73, u'a') << QString() << QString() << SE_TOO_LONG << QString();
        QTest::newRow("80-character parameters")
            << Mail + u'a' << QString(80, u'p') << QString() << SE_TOO_LONG << QString();
        QTest::newRow("80-character directory")
            << Mail + u'a' << QString() << QString(80, u'd') << SE_TOO_LONG << QString();
        QTest::newRow("file relative to directory")
            << QStringLiteral("song.aud") << QString() << QStringLiteral("/music") << SE_OPENED
            << QStringLiteral("file:///music/song.aud");
        QTest::newRow("no handler") << QStringLiteral("nosuchscheme:x") << QString() << QString() << SE_NO_HANDLER
                                    << QString();
    }

    // ShellOpen hands a target to the desktop whole, or refuses it with a reason; it
    // never opens a shortened target.
    void shellOpen()
    {
        QFETCH(QString, Target);
        QFETCH(QString, Parameters);
        QFETCH(QString, Directory);
        QFETCH(int, Result);
        QFETCH(QString, Opened);
        if (Result == SE_NO_HANDLER)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
        QCOMPARE(ShellOpen(Target, Parameters, Directory, SW_SHOWNOACTIVATE), Result);
        QCOMPARE(Recorder.Opened, Opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(Opened)});
    }

    // The links point with the hand from the program's cursor table, whose hot spot is
    // the fingertip, and the icon is a copy of the application's.
    void formCreate()
    {
        QPixmap Red(32, 32);
        Red.fill(Qt::red);
        qApp->setWindowIcon(QIcon(Red));
        TAboutBox Box;
        qApp->setWindowIcon(QIcon());

        QVERIFY(HasProgramCursor(crHandCursor));
        QCOMPARE(ProgramCursor(crHandCursor).hotSpot(), QPoint(5, 0));
        QCOMPARE(ProgramCursor(crHandCursor).pixmap().size(), QSize(32, 32));
        QCOMPARE(Box.Label2->cursor().hotSpot(), QPoint(5, 0));
        QCOMPARE(Box.Label6->cursor().hotSpot(), QPoint(5, 0));
        QCOMPARE(Box.Image2->pixmap().toImage().pixelColor(16, 16), QColor(Qt::red));
    }

    // A shake moves the window for 200 steps, starting where it stands, with caption
    // and OK changed meanwhile, and ends exactly where it began with both restored.
    void shakeReturnsToStart()
    {
        TAboutBox Box;
        std::mt19937 Engine(1234);
        const QPoint Start(300, 200);
        const auto Steps = Shake(Box, Start, QRect(0, 0, 1024, 768), [&Engine](int Range) {
            return std::uniform_int_distribution<int>(0, Range - 1)(Engine);
        });
        QCOMPARE(Steps.size(), 200);
        QCOMPARE(Steps.first().Pos, Start);
        bool Moved = false;
        for (const TShakeStep& Step : Steps) {
            QCOMPARE(Step.Caption, QStringLiteral("...Shackin'..."));
            QVERIFY(!Step.OKEnabled);
            Moved = Moved || Step.Pos != Start;
        }
        QVERIFY(Moved);
        QCOMPARE(Box.pos(), Start);
        QCOMPARE(Box.windowTitle(), QStringLiteral("About..."));
        QVERIFY(Box.OKBtn->isEnabled());
    }

    void shakeClamps_data()
    {
        QTest::addColumn<QPoint>("Start");
        QTest::addColumn<int>("Direction");
        QTest::addColumn<QRect>("Screen");
        QTest::addColumn<int>("HeldX"); // -1: not held on this axis
        QTest::addColumn<int>("HeldY");
        const QRect Screen(0, 0, 800, 600);
        // Held positions depend on the window's outer size; -2 marks "screen edge minus
        // the window's size".
        QTest::newRow("beyond the right edge") << QPoint(700, 100) << 0 << Screen << -2 << -1;
        QTest::newRow("beyond the bottom edge") << QPoint(100, 500) << 0 << Screen << -1 << -2;
        QTest::newRow("beyond the left edge") << QPoint(-30, 300) << 1 << Screen << 0 << -1;
        QTest::newRow("beyond the top edge") << QPoint(300, -30) << 1 << Screen << -1 << 0;
        QTest::newRow("wider and taller than the screen, moving down")
            << QPoint(40, 30) << 0 << QRect(0, 0, 200, 100) << 0 << 0;
        QTest::newRow("wider and taller than the screen, moving up")
            << QPoint(40, 30) << 1 << QRect(0, 0, 200, 100) << 0 << 0;
    }

    // A window over a screen edge is pulled back to it from the second step on, one
    // larger than the screen is held at 0, and each goes back to its own start.
    void shakeClamps()
    {
        QFETCH(QPoint, Start);
        QFETCH(int, Direction);
        QFETCH(QRect, Screen);
        QFETCH(int, HeldX);
        QFETCH(int, HeldY);
        TAboutBox Box;
        const auto Steps
            = Shake(Box, Start, Screen, [Direction](int Range) { return Range == 2 ? Direction : Range - 1; });
        const QSize Outer = Box.frameGeometry().size();
        if (HeldX == -2)
            HeldX = Screen.width() - Outer.width();
        if (HeldY == -2)
            HeldY = Screen.height() - Outer.height();
        QCOMPARE(Steps.size(), 200);
        QCOMPARE(Steps.first().Pos, Start);
        for (qsizetype I = 1; I < Steps.size(); ++I) {
            if (HeldX != -1)
                QCOMPARE(Steps[I].Pos.x(), HeldX);
            if (HeldY != -1)
                QCOMPARE(Steps[I].Pos.y(), HeldY);
        }
        QCOMPARE(Box.pos(), Start);
    }

    // A click on the icon during a shake runs a second shake that restores what it
    // found (the shaking caption and position) and enables OK; the outer shake then
    // restores the real caption and position and enables OK again.
    void nestedShake()
    {
        TAboutBox Box;
        const QPoint Start(100, 100);
        const int NestAt = 30;
        QList<std::pair<QPoint, QString>> WhenEnabled;
        struct TEnableWatch : QObject {
            TAboutBox* Box;
            QList<std::pair<QPoint, QString>>* Seen;
            bool eventFilter(QObject* Object, QEvent* Event) override
            {
                // The inner shake's end shows as OK being enabled, the outer one's as
                // the caption going back to "About..." (OK is enabled already).
                const bool OKEnabled
                    = Object == Box->OKBtn && Event->type() == QEvent::EnabledChange && Box->OKBtn->isEnabled();
                const bool CaptionBack = Object == Box && Event->type() == QEvent::WindowTitleChange
                    && Box->windowTitle() == QStringLiteral("About...");
                if (OKEnabled || CaptionBack)
                    Seen->append({Box->pos(), Box->windowTitle()});
                return QObject::eventFilter(Object, Event);
            }
        } Watch;
        Watch.Box = &Box;
        Watch.Seen = &WhenEnabled;
        Box.OKBtn->installEventFilter(&Watch);
        Box.installEventFilter(&Watch);

        const auto Steps = Shake(
            Box, Start, QRect(0, 0, 1024, 768), [](int Range) { return Range == 2 ? 0 : 1; },
            [&Box](int Step) {
                if (Step == NestAt) {
                    const QPoint Centre = Box.Image2->rect().center();
                    const QPoint Global = Box.Image2->mapToGlobal(Centre);
                    QCoreApplication::postEvent(
                        Box.Image2,
                        new QMouseEvent(QEvent::MouseButtonPress, Centre, Global, Qt::LeftButton, Qt::LeftButton, {}));
                    QCoreApplication::postEvent(
                        Box.Image2,
                        new QMouseEvent(QEvent::MouseButtonRelease, Centre, Global, Qt::LeftButton, Qt::NoButton, {}));
                }
            });
        QCOMPARE(Steps.size(), 400);
        // The inner shake starts where the outer one had moved the window.
        const QPoint Shaken = Steps[NestAt + 1].Pos;
        QCOMPARE(Shaken, Start + QPoint(NestAt, NestAt));
        QCOMPARE(Steps[NestAt + 1].Caption, QStringLiteral("...Shackin'..."));
        QCOMPARE(WhenEnabled.size(), 2);
        QCOMPARE(WhenEnabled[0], std::pair(Shaken, QStringLiteral("...Shackin'...")));
        QCOMPARE(WhenEnabled[1], std::pair(Start, QStringLiteral("About...")));
        // After the inner shake the outer one runs on with OK enabled.
        for (qsizetype I = NestAt + 201; I < Steps.size(); ++I)
            QVERIFY(Steps[I].OKEnabled);
        QCOMPARE(Box.pos(), Start);
    }

    void closeDuringShake_data()
    {
        QTest::addColumn<bool>("ByOK");
        QTest::addColumn<int>("Result");
        QTest::newRow("close box") << false << int(QDialog::Rejected);
        QTest::newRow("OK enabled by a nested shake") << true << int(QDialog::Accepted);
    }

    // A close asked for during a shake is held until the shake is over; the modal
    // dialog then closes with the result asked for.
    void closeDuringShake()
    {
        QFETCH(bool, ByOK);
        QFETCH(int, Result);
        TAboutBox Box;
        Box.SetShakeScreen([] { return QRect(0, 0, 1024, 768); });
        int Steps = 0;
        int StepsWhenClosed = -1;
        bool Nested = false;
        bool OKEnabledWhenClicked = false;
        bool VisibleAfterRequest = false;
        Box.SetShakeRandom([&](int Range) {
            if (Range != 2)
                return 1;
            ++Steps;
            if (Steps == 10 && ByOK && !Nested) {
                Nested = true;
                Box.Image2Click(); // runs 200 steps and enables OK again
            }
            if (Steps == 220 || (!ByOK && Steps == 10)) {
                if (ByOK) {
                    OKEnabledWhenClicked = Box.OKBtn->isEnabled();
                    QTest::mouseClick(Box.OKBtn, Qt::LeftButton);
                } else {
                    Box.close();
                }
                StepsWhenClosed = Steps;
                VisibleAfterRequest = Box.isVisible();
            }
            return 0;
        });
        QTimer::singleShot(0, &Box, [&Box] { QTest::mouseClick(Box.Image2, Qt::LeftButton); });
        QCOMPARE(Box.exec(), Result);
        QVERIFY(StepsWhenClosed > 0);
        QVERIFY(VisibleAfterRequest);
        QCOMPARE(OKEnabledWhenClicked, ByOK);
        QCOMPARE(Steps, ByOK ? 400 : 200);
        QVERIFY(!Box.isVisible());
    }

    void linksByKeyboard_data()
    {
        QTest::addColumn<int>("Tabs"); // from OK, which has the focus at the start
        QTest::addColumn<int>("Key");
        QTest::addColumn<QString>("ExpectedUrl");
        const QString Mail = QStringLiteral("mailto:") + TAboutBox::AuthorEMail();
        QTest::newRow("author, Return") << 1 << int(Qt::Key_Return) << Mail;
        QTest::newRow("web page, Enter") << 2 << int(Qt::Key_Enter) << TAboutBox::WebPage();
        QTest::newRow("web page, Space") << 2 << int(Qt::Key_Space) << TAboutBox::WebPage();
        QTest::newRow("round to OK, Return closes") << 3 << int(Qt::Key_Return) << QString();
    }

    // Tab goes from OK to the author's link, the web page's link and back to OK; Enter
    // on a link opens it and leaves the box open.
    void linksByKeyboard()
    {
        QFETCH(int, Tabs);
        QFETCH(int, Key);
        QFETCH(QString, ExpectedUrl);
        TAboutBox Box;
        Box.show();
        Box.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Box));
        QCOMPARE(QApplication::focusWidget(), Box.OKBtn);
        QWidget* const Order[] = {Box.OKBtn, Box.Label2, Box.Label6, Box.OKBtn};
        for (int Tab = 1; Tab <= Tabs; ++Tab) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), Order[Tab]);
        }
        if (ExpectedUrl.isEmpty()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(Key));
            QCOMPARE(Box.result(), int(QDialog::Accepted));
            QVERIFY(!Box.isVisible());
            QVERIFY(Recorder.Opened.isEmpty());
            return;
        }
        // The focused link is outlined.
        auto* Link = static_cast<QLabel*>(QApplication::focusWidget());
        const QImage Focused = Link->grab().toImage();
        Link->clearFocus();
        QVERIFY(Link->grab().toImage() != Focused);
        Link->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(Key));
        QCOMPARE(Recorder.Opened, QList<QUrl>{QUrl(ExpectedUrl)});
        QVERIFY(Box.isVisible());
    }

    // The 200 steps are paced to about a second in all, with the events handled all
    // through it: a 20 ms timer keeps firing while the window shakes.
    void shakeLastsAboutASecond()
    {
        TAboutBox Box;
        Box.show();
        Box.move(300, 300);
        Box.SetShakeScreen([] { return QRect(0, 0, 1024, 768); });
        int Ticks = 0;
        QTimer Ticker;
        Ticker.setInterval(20);
        connect(&Ticker, &QTimer::timeout, &Ticker, [&Ticks] { ++Ticks; });
        Ticker.start();
        QElapsedTimer Clock;
        Clock.start();
        Box.Image2Click();
        const qint64 Elapsed = Clock.elapsed();
        // Not much shorter than a second; and not the ten seconds of steps paced ten
        // times too slowly, with room for a loaded machine (2.5 s was once too little
        // for a sanitized build on two busy cores).
        QVERIFY2(Elapsed >= 800 && Elapsed <= 8000, qPrintable(QStringLiteral("%1 ms").arg(Elapsed)));
        QVERIFY2(Ticks >= 20, qPrintable(QStringLiteral("%1 ticks").arg(Ticks)));
        QCOMPARE(Box.pos(), QPoint(300, 300));
    }

    // Enter presses the default OK button, which closes the box with Accepted.
    void enterCloses()
    {
        TAboutBox Box;
        QTimer::singleShot(0, &Box, [&Box] { QTest::keyClick(&Box, Qt::Key_Return); });
        QCOMPARE(Box.exec(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
