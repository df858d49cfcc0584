// The main window on the simulated sound device (SONOREL_AUDIO=sim, buffers finished by
// hand): its parts, loading, the transport states, the end of play with its options and
// the end when done, the stale notifications, and the stored options.
#include "ModalAnswerer.h"
#include "OptionsFile.h"
#include "TestFiles.h"

#include "app/EarlySound.h"
#include "app/MprisService.h"
#include "app/ProgramObjects.h"
#include "app/Unit2.h"
#include "audio/Player.h"
#include "audio/SimWaveBackend.h"
#include "dialogs/About.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QtEndian>

#include <memory>
#include <tuple>

namespace {

// 100 full chunks and a last one of 100 packed bytes: seven buffers of output, so the
// ring is refilled while it plays.
const AudBuilder::TLayout LongFile{.Chunks = AudBuilder::FullChunks(100, 100)};
constexpr std::int32_t LongFileOutput = 100 * 2048 + 400;
constexpr int LongFileBuffers = (LongFileOutput + OutputBufferSize - 1) / OutputBufferSize;

TSimWaveBackend* Sim() { return ActiveSimWaveBackend(); }

// The window's model: its player (made at the first show) and whether the program ends
// when the sound is done.
TPlayer* Player() { return Mainform->Playback->Player(); }
bool EndWhenDone() { return Mainform->Playback->EndWhenDone(); }

// Applies the notifications the player has posted to the window's thread.
void Settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Finishes every queued buffer, one at a time, without applying the notifications.
void CompleteAll()
{
    while (Sim()->CompleteNext())
        Sim()->WaitIdle();
    Sim()->WaitIdle();
}

// Finishes Count queued buffers, one at a time, and applies what the player reported.
void CompleteBuffers(int Count)
{
    for (int Index = 0; Index < Count; ++Index) {
        QVERIFY(Sim()->CompleteNext());
        Sim()->WaitIdle();
    }
    Settle();
}

// Plays the sound to its end and applies what the player reported.
void PlayOut()
{
    CompleteAll();
    Settle();
}

} // namespace

class TestMainform : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // The window as built: caption, fixed client area and the place of every part,
    // menu texts and shortcuts, the tool bar's glyphs.
    void windowAsBuilt();
    // After the first show without a file: nothing loaded, the options as stored.
    void stateAfterStart_data();
    void stateAfterStart();
    // What a load returns and leaves behind: set up for an accepted file; otherwise Play
    // and Stop disabled, the previous file still shown, and a message saying why.
    void loadOutcomes_data();
    void loadOutcomes();
    // A read error on the header is shown and ends the load.
    void loadHeaderReadError();
    // Loading while a sound plays or is paused stops it and does not start the new one.
    void loadDuringPlayback_data();
    void loadDuringPlayback();
    // The open dialog: its title, filters and mode; a chosen file is loaded, the last
    // name is offered again, and cancelling changes nothing.
    void openDialog();
    // Play, pause, resume and stop, with the progress display following the sound.
    void playPauseResumeStop();
    // A device that cannot be opened: the message, and the buttons as before.
    void playDeviceFails();
    // The end of play for each combination of the options and a command-line file.
    // A file plays at its own rate and channel count; its length, the trackbar's range
    // and the position are counted at its own byte rate, so the position at the end is
    // the length, whatever the rate, channels or sample size.
    void playsAtTheFilesRate_data();
    void playsAtTheFilesRate();
    void endOfPlay_data();
    void endOfPlay();
    // A repeat whose device cannot be opened ends quietly, as a normal end.
    void repeatDeviceFails();
    // With Repeat on, a pass that played no sound is not repeated: the window ends as
    // without Repeat, and the device is opened once.
    void silentPassNotRepeated_data();
    void silentPassNotRepeated();
    // A read error during playback is shown, and the sound neither repeats nor closes
    // the program.
    void readErrorDuringPlayback();
    // Which actions during a command-line play take over from the end when done.
    void closeWhenDone_data();
    void closeWhenDone();
    // A notification raised before a Stop, Play or load is dropped when it arrives
    // after it: no repeat of a stopped sound, no close of the program.
    void staleNotificationsDropped_data();
    void staleNotificationsDropped();
    // A command-line name is loaded and played at once: one split at blanks is joined
    // again, one that is not valid UTF-8 is opened by its bytes. A file that cannot be
    // played is explained in a message box and leaves the window open.
    void commandLineFile_data();
    void commandLineFile();
    void commandLineFileNotPlayed_data();
    void commandLineFileNotPlayed();
    // As the program starts, the command line's sound begins before the window is built:
    // the ring is written before the window exists, which then shows the file playing,
    // its place, a file passed on the way and the stored options.
    void soundBeforeWindow();
    // A sound that ends before the window's first show has been handled still closes
    // the window, and the close stores the options as always.
    void soundEndsBeforeFirstShow();
    // An option that cannot be read: its box comes first, and the sound only after it.
    void optionUnreadableBeforeSound();
    // The program file's own start, before Qt is loaded: the ring is written before the
    // model exists; the model and the window then take over the sound as it stands, with
    // the stored options, and what the player reported meanwhile, progress or the end.
    void soundStartedBeforeQt_data();
    void soundStartedBeforeQt();
    // A file chosen in the open dialog that is gone when it is opened: the message.
    void openDialogFileVanished();
    // A box open when a command-line file ends is not taken away unanswered: the end of
    // play closes the window only once the box has been answered, and an end of play
    // under the box of the close itself does not close again.
    void boxOutlivesEndOfPlay_data();
    void boxOutlivesEndOfPlay();
    // The check marks survive a restart; a bad stored value is reported and read as off.
    void optionsSurviveRestart();
    void optionReadFailure();
    // A store that cannot be written: both values attempted, one message, window closes.
    void optionWriteFailure();
    // Space and S act as clicks on Play and Stop: play, pause, resume and stop, and
    // nothing while the button is disabled.
    void playAndStopKeys();
    // Left and Right move 5 s back and forward, Home to the start, End to the end, in
    // the position panel and the progress display at once; nothing without a file; the
    // seek buttons stay disabled; the keys repeat when held.
    void seekKeys();
    // N and P, and the media keys, walk the open file's folder: a playing file goes on
    // playing in the next; the place and the keys show in the last panel and its tip.
    void nextAndPreviousKeys();
    // Several files chosen together in the open dialog: the first is loaded, the others
    // follow it.
    void openDialogSeveral();
    // Every tool button, the progress display and the panels have an accessible name;
    // the tool buttons have tips naming their action and key, the Play button's
    // following what a click does.
    void accessibleNamesAndTips();
    // A screen reader hears the panels' texts and the progress as time at the file's
    // byte rate, as the panels show it, in seconds as a number.
    void accessibleContents_data();
    void accessibleContents();
    // An ordinary user with an administrator's read-only defaults: they show, the close
    // stores both options in the user's own file without a word, the defaults stay.
    void machineWideDefaults();
    // A line that cannot be parsed in another section is kept and brings no message.
    void unparsableLineElsewhere();
    // Esc ends the program and stores the options.
    void escapeCloses();
    // A close before the first show neither crashes nor overwrites the stored options.
    void closeBeforeFormShow();

private:
    void Start(const QStringList& Arguments = {});
    void StartWithWords(const QByteArrayList& Words);
    void Restart(const QStringList& Arguments = {});
    QString Fixture(const QString& Name, const AudBuilder::TLayout& Layout);
    void LoadAndPlay(const QString& Path);
    void PressKey(Qt::Key Key);

    TOptionsFile FOptions;
    QTemporaryDir FFiles;
    std::unique_ptr<TModalAnswerer> FAnswerer;
};

void TestMainform::initTestCase()
{
    QVERIFY(FOptions.IsValid());
    QVERIFY(FFiles.isValid());
    QVERIFY2(Sim() != nullptr, "run with SONOREL_AUDIO=sim");
    Sim()->SetManual();
}

void TestMainform::init()
{
    FAnswerer = std::make_unique<TModalAnswerer>();
    Sim()->SetManual();
    Sim()->SetRecording(true);
    Sim()->ClearWrites();
}

void TestMainform::cleanup()
{
    if (Mainform != nullptr)
        Mainform->close();
    AfterMessageLoop();
    DestroyForms();
    QCOMPARE(Sim()->OpenDevices(), 0);
    FAnswerer.reset();
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    FOptions.Remove();
}

void TestMainform::Start(const QStringList& Arguments)
{
    QByteArrayList Words;
    for (const QString& Argument : Arguments)
        Words << QFile::encodeName(Argument);
    StartWithWords(Words);
}

// Starts as the program does with these command-line words, in the system's bytes: the
// sound first (before Qt, or when that starts nothing by the model), then the window.
void TestMainform::StartWithWords(const QByteArrayList& Words)
{
    if (const std::unique_ptr<TEarlySound> Early = StartEarlySound(StringsOf(Words), ProgramDirectory()))
        CreateForms(Words, AdoptSound(*Early));
    else
        CreateForms(Words, true);
    Mainform->show();
    // Until the first show's FormShow, run from the message loop, has registered the
    // window on the session bus: a file that could not be played has then been explained.
    QTRY_VERIFY(Mainform->findChild<TMprisService*>() != nullptr);
}

void TestMainform::Restart(const QStringList& Arguments)
{
    Mainform->close();
    AfterMessageLoop();
    DestroyForms();
    Start(Arguments);
}

QString TestMainform::Fixture(const QString& Name, const AudBuilder::TLayout& Layout)
{
    const QString Path = FFiles.filePath(Name);
    if (!WriteFile(Path, AudBytes(Layout)))
        QTest::qFail(qPrintable(QStringLiteral("cannot write ") + Path), __FILE__, __LINE__);
    return Path;
}

void TestMainform::LoadAndPlay(const QString& Path)
{
    QVERIFY(Mainform->LoadFile(Path));
    QVERIFY(Mainform->PlayBtn->isEnabled());
    Mainform->PlayBtnClick(Mainform->PlayBtn);
    QVERIFY(Player()->Active());
}

// A key pressed in the active main window, as the user presses it.
void TestMainform::PressKey(Qt::Key Key)
{
    Mainform->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Mainform));
    QTest::keyClick(Mainform, Key);
}

void TestMainform::windowAsBuilt()
{
    Start();
    TMainform& Form = *Mainform;
    QCOMPARE(Form.windowTitle(), QStringLiteral("Sonorel 1.0  (Beta 1)"));
    QCOMPARE(Form.minimumSize(), Form.maximumSize()); // cannot be resized
    QVERIFY(!(Form.windowFlags() & Qt::WindowMaximizeButtonHint));

    // Client area 421 x 99 directly below the menu bar: the tool bar (33) sits on the
    // status bar (19) at the bottom.
    const QRect Client = Form.centralWidget()->geometry();
    const QRect Status = Form.StatusBar1->geometry();
    QCOMPARE(Client.top(), Form.menuBar()->geometry().bottom() + 1);
    QCOMPARE(Client.width(), 421);
    QCOMPARE(Status.width(), 421);
    QCOMPARE(Status.height(), 19);
    QCOMPARE(Status.top(), Client.bottom() + 1);
    QCOMPARE(Client.height() + Status.height(), 99);
    QCOMPARE(Form.ToolBar1->geometry(), QRect(0, Client.height() - 33, 421, 33));
    QCOMPARE(Form.TrackBar1->geometry(), QRect(8, 8, 397, 32));
    QCOMPARE(Form.TrackBar1->orientation(), Qt::Horizontal);
    QVERIFY(!Form.TrackBar1->isEnabled());
    QCOMPARE(Form.TrackBar1->tickPosition(), QSlider::TicksBelow);
    QCOMPARE(Form.TrackBar1->focusPolicy(), Qt::NoFocus);
    QCOMPARE(Form.Panels[0]->width(), 60);
    QCOMPARE(Form.Panels[1]->width(), 60);
    QVERIFY(Form.Panels[2]->geometry().left() > Form.Panels[1]->geometry().right());

    const QToolButton* Buttons[]
        = {Form.PlayBtn, Form.StopBtn, Form.EjectBtn, Form.Pos1Btn, Form.BackBtn, Form.ForwardBtn, Form.EndBtn};
    const int Offsets[] = {8, 31, 62, 93, 116, 139, 162};
    for (int Index = 0; Index < 7; ++Index) {
        QCOMPARE(Buttons[Index]->x(), Offsets[Index]);
        QCOMPARE(Buttons[Index]->size(), QSize(23, 22));
        QVERIFY(Buttons[Index]->autoRaise());
    }

    // Menus with their access letters, shortcuts and check items.
    const QList<QAction*> Menus = Form.menuBar()->actions();
    QCOMPARE(Menus.size(), 3);
    QCOMPARE(Menus[0]->text(), QStringLiteral("&File"));
    QCOMPARE(Menus[1]->text(), QStringLiteral("&Options"));
    QCOMPARE(Menus[2]->text(), QStringLiteral("&?"));
    const QList<QAction*> FileItems = Menus[0]->menu()->actions();
    QCOMPARE(FileItems.size(), 4);
    QCOMPARE(FileItems[0], Form.Openfile1);
    QCOMPARE(FileItems[1], Form.Information1);
    QVERIFY(FileItems[2]->isSeparator());
    QCOMPARE(FileItems[3], Form.Exit1);
    QCOMPARE(Form.Openfile1->text(), QStringLiteral("&Open file..."));
    QCOMPARE(Form.Openfile1->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    QCOMPARE(Form.Information1->text(), QStringLiteral("File &information"));
    QCOMPARE(Form.Information1->shortcut(), QKeySequence(QStringLiteral("Ctrl+I")));
    QCOMPARE(Form.Exit1->text(), QStringLiteral("&Exit"));
    QCOMPARE(Form.Exit1->shortcut(), QKeySequence(Qt::Key_Escape));
    const QList<QAction*> OptionItems = Menus[1]->menu()->actions();
    QCOMPARE(OptionItems.size(), 3);
    QCOMPARE(OptionItems[0], Form.Repeat1);
    QVERIFY(OptionItems[1]->isSeparator());
    QCOMPARE(OptionItems[2], Form.Rewind1);
    QCOMPARE(Form.Repeat1->text(), QStringLiteral("&Repeat forever"));
    QCOMPARE(Form.Rewind1->text(), QStringLiteral("Re&wind when done playing"));
    QVERIFY(Form.Repeat1->isCheckable() && Form.Rewind1->isCheckable());
    QCOMPARE(Menus[2]->menu()->actions(), QList<QAction*>{Form.Info1});
    QCOMPARE(Form.Info1->text(), QStringLiteral("Inf&o"));

    // Glyphs: black shapes on transparent; the disabled form is a different, grey one.
    for (const QIcon& Glyph : Form.ImageList1) {
        const QImage Normal = Glyph.pixmap(16, 16).toImage();
        const QImage Disabled = Glyph.pixmap(QSize(16, 16), QIcon::Disabled).toImage();
        QCOMPARE(Normal.size(), QSize(16, 16));
        QCOMPARE(qAlpha(Normal.pixel(0, 0)), 0);
        int Black = 0;
        for (int Y = 0; Y < 16; ++Y)
            for (int X = 0; X < 16; ++X)
                Black += Normal.pixel(X, Y) == qRgba(0, 0, 0, 255) ? 1 : 0;
        QVERIFY(Black > 10);
        QVERIFY(Disabled != Normal);
    }
    // The two glyphs of the Play button differ from each other.
    QVERIFY(Form.ImageList1[glPlay].pixmap(16, 16).toImage() != Form.ImageList1[glPause].pixmap(16, 16).toImage());
}

void TestMainform::stateAfterStart_data()
{
    QTest::addColumn<QByteArray>("Ini");
    QTest::addColumn<bool>("Repeat");
    QTest::addColumn<bool>("Rewind");
    QTest::newRow("first start, nothing stored") << QByteArray() << false << false;
    QTest::newRow("Repeat stored as 1") << QByteArray("[General]\nRepeat=1\nRewind=0\n") << true << false;
    QTest::newRow("Rewind stored as 1") << QByteArray("[General]\nRepeat=0\nRewind=1\n") << false << true;
    QTest::newRow("2 is not on") << QByteArray("[General]\nRepeat=2\nRewind=1\n") << false << true;
}

void TestMainform::stateAfterStart()
{
    QFETCH(QByteArray, Ini);
    QFETCH(bool, Repeat);
    QFETCH(bool, Rewind);
    if (!Ini.isNull())
        QVERIFY(FOptions.Write(Ini));
    Start();
    TMainform& Form = *Mainform;
    QCOMPARE(Form.Repeat1->isChecked(), Repeat);
    QCOMPARE(Form.Rewind1->isChecked(), Rewind);
    QCOMPARE(Form.TrackBar1->value(), 0);
    for (const QLabel* Panel : Form.Panels)
        QVERIFY(Panel->text().isEmpty());
    QVERIFY(!Form.PlayBtn->isEnabled());
    QCOMPARE(Form.PlayBtnGlyph(), int(glPlay));
    QVERIFY(!Form.StopBtn->isEnabled());
    QVERIFY(Form.EjectBtn->isEnabled());
    for (const QToolButton* Seek : {Form.Pos1Btn, Form.BackBtn, Form.ForwardBtn, Form.EndBtn})
        QVERIFY(!Seek->isEnabled());
    QVERIFY(!Form.Information1->isEnabled());
    QVERIFY(!Form.Playback->File().IsOpen());
    QVERIFY(!Player()->Active());
    QVERIFY(!EndWhenDone());
    QVERIFY(FAnswerer->Texts.isEmpty());
}

void TestMainform::loadOutcomes_data()
{
    QTest::addColumn<QByteArray>("Bytes"); // null: the file does not exist
    QTest::addColumn<bool>("Accepted");    // what LoadFile returns; Play is enabled exactly then
    QTest::addColumn<QString>("Message");  // %1: the file's path
    QTest::addColumn<QString>("Length");   // Panels[1] of an accepted file
    const QString Silent;
    const QString TooShort = QStringLiteral("The file \"%1\" is too short to be an AUD file.");
    QTest::newRow("compression 99 whatever the flags (3: stereo)")
        << AudBytes({.OutputSize = 66150, .Flags = 3, .Chunks = AudBuilder::FullChunks(2)}) << true << Silent
        << QStringLiteral("00:00,75");
    QTest::newRow("flags 2 whatever the compression")
        << AudBytes({.OutputSize = 88199, .Flags = 2, .Compression = 1, .Chunks = AudBuilder::FullChunks(1)}) << true
        << Silent << QStringLiteral("00:01,99");
    QTest::newRow("compression 1: Westwood ADPCM")
        << AudBytes({.OutputSize = 22050, .Flags = 0, .Compression = 1, .Chunks = AudBuilder::FullChunks(1)}) << true
        << Silent << QStringLiteral("00:01,00");
    QTest::newRow("header only") << AudBytes({.OutputSize = 0}) << true << Silent << QStringLiteral("00:00,00");
    QTest::newRow("output size of 2 GiB or more")
        << AudBytes({.OutputSize = 0xFFFFFFFFu, .Chunks = AudBuilder::FullChunks(1)}) << true << Silent
        << QStringLiteral("00:00,00");
    QTest::newRow("refused header") << AudBytes({.Flags = 0, .Compression = 0, .Chunks = AudBuilder::FullChunks(1)})
                                    << false << QStringLiteral("Unknown AUD format!\n%1") << QString();
    QTest::newRow("11 bytes") << AudBytes({}).left(11) << false << TooShort << QString();
    QTest::newRow("empty file") << QByteArray("") << false << TooShort << QString();
    QTest::newRow("missing file") << QByteArray() << false
                                  << QStringLiteral("Cannot open the sound file \"%1\": No such file or directory.")
                                  << QString();
}

void TestMainform::loadOutcomes()
{
    QFETCH(QByteArray, Bytes);
    QFETCH(bool, Accepted);
    QFETCH(QString, Message);
    Start();
    TMainform& Form = *Mainform;
    const QString First
        = Fixture(QStringLiteral("first.aud"), {.Frequency = 11025, .Chunks = AudBuilder::FullChunks(3)});
    QVERIFY(Form.LoadFile(First));
    QVERIFY(Form.PlayBtn->isEnabled());
    const QString FirstLength = Form.Panels[1]->text();

    const QString Path = FFiles.filePath(QStringLiteral("second.aud"));
    QFile::remove(Path);
    if (!Bytes.isNull())
        QVERIFY(WriteFile(Path, Bytes));
    QCOMPARE(Form.LoadFile(Path), Accepted);

    QCOMPARE(FAnswerer->Texts,
             Message.isEmpty() ? QStringList() : QStringList{Message.contains(u'%') ? Message.arg(Path) : Message});
    if (!Message.isEmpty()) {
        QCOMPARE(FAnswerer->Captions, QStringList{QStringLiteral("Sonorel")});
        QCOMPARE(FAnswerer->ButtonCounts, QList<int>{1});
    }
    QCOMPARE(Form.PlayBtn->isEnabled(), Accepted);
    QCOMPARE(Form.PlayBtnGlyph(), int(glPlay));
    QVERIFY(!Form.StopBtn->isEnabled());
    QVERIFY(Form.Information1->isEnabled()); // never disabled again
    if (Accepted) {
        const std::int32_t OutputSize = qFromLittleEndian<std::int32_t>(Bytes.constData() + 6);
        QCOMPARE(Form.Playback->Header().OutputSize, OutputSize);
        QCOMPARE(Form.Playback->Header().Flags, std::uint8_t(Bytes[10]));
        QCOMPARE(Form.TrackBar1->value(), 0);
        QCOMPARE(Form.TrackBar1->maximum(), std::max(0, OutputSize));
        QCOMPARE(Form.Panels[0]->text(), QStringLiteral("00:00,00"));
        QTEST(Form.Panels[1]->text(), "Length");
        QCOMPARE(Form.Panels[2]->text(), QStringLiteral("second.aud"));
    } else {
        // Still showing the first file, whose header the information dialog shows too.
        QCOMPARE(Form.Panels[1]->text(), FirstLength);
        QCOMPARE(Form.Panels[2]->text(), QStringLiteral("first.aud"));
        QCOMPARE(Form.Playback->Header().Frequency, std::uint16_t(11025));
    }
    // Loading the same file again succeeds like the first time.
    if (Accepted) {
        QVERIFY(Form.LoadFile(Path));
        QVERIFY(Form.PlayBtn->isEnabled());
    }
}

void TestMainform::loadHeaderReadError()
{
    Start();
    // A directory opens for reading on Linux, but reading it fails.
    QVERIFY(!Mainform->LoadFile(FFiles.path()));
    QCOMPARE(FAnswerer->Texts.size(), 1);
    QVERIFY(!FAnswerer->Texts[0].isEmpty());
    QCOMPARE(FAnswerer->Captions, QStringList{QStringLiteral("Sonorel")});
    QVERIFY(!Mainform->PlayBtn->isEnabled());
    QVERIFY(!Mainform->Information1->isEnabled());
}

void TestMainform::loadDuringPlayback_data()
{
    QTest::addColumn<bool>("Paused");
    QTest::newRow("playing") << false;
    QTest::newRow("paused") << true;
}

void TestMainform::loadDuringPlayback()
{
    QFETCH(bool, Paused);
    Start();
    LoadAndPlay(Fixture(QStringLiteral("long.aud"), LongFile));
    QVERIFY(Sim()->CompleteNext());
    Sim()->WaitIdle();
    if (Paused) {
        Mainform->PlayBtnClick(Mainform->PlayBtn);
        QVERIFY(Player()->Paused());
    }
    Mainform->LoadFile(Fixture(QStringLiteral("other.aud"), {.Chunks = AudBuilder::FullChunks(20)}));
    Settle(); // the progress of the old sound is not shown any more
    QVERIFY(!Player()->Active());
    QVERIFY(!Player()->Paused());
    QCOMPARE(Sim()->OpenDevices(), 0);
    QVERIFY(Mainform->PlayBtn->isEnabled());
    QCOMPARE(Mainform->PlayBtnGlyph(), int(glPlay));
    QVERIFY(!Mainform->StopBtn->isEnabled());
    QCOMPARE(Mainform->TrackBar1->value(), 0);
    QCOMPARE(Mainform->Panels[0]->text(), QStringLiteral("00:00,00"));
    QCOMPARE(Mainform->Panels[2]->text(), QStringLiteral("other.aud"));
}

void TestMainform::openDialog()
{
    Start();
    const QString Path = Fixture(QStringLiteral("chosen.aud"), {.Chunks = AudBuilder::FullChunks(2)});
    QStringList Offered;
    QString Title;
    QStringList Filters;
    bool ExistingOnly = false;
    FAnswerer->OnDialog = [&](QWidget* Modal) {
        auto* Dialog = qobject_cast<QFileDialog*>(Modal);
        if (Dialog == nullptr) {
            Modal->close();
            return;
        }
        Title = Dialog->windowTitle();
        Filters = Dialog->nameFilters();
        ExistingOnly = Dialog->fileMode() == QFileDialog::ExistingFiles;
        Offered << Dialog->selectedFiles().value(0);
        // Typed into the name field, as a user would.
        if (auto* NameField = Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            NameField->setText(Path);
        static_cast<QDialog*>(Dialog)->accept();
        if (Dialog->isVisible())
            Dialog->reject();
    };
    Mainform->Playback->SetEndWhenDone(true);
    Mainform->EjectBtn->click();
    QCOMPARE(Title, QStringLiteral("Open AUD file..."));
    QCOMPARE(Filters, (QStringList{QStringLiteral("AUD files (*.aud)"), QStringLiteral("All files (*)")}));
    QVERIFY(ExistingOnly);
    QVERIFY(!EndWhenDone());
    QCOMPARE(Mainform->Panels[2]->text(), QStringLiteral("chosen.aud"));
    QVERIFY(Mainform->PlayBtn->isEnabled());

    // Again from the menu, cancelled: the last name is offered and nothing changes.
    FAnswerer->OnDialog = [&](QWidget* Modal) {
        if (auto* Dialog = qobject_cast<QFileDialog*>(Modal))
            Offered << Dialog->selectedFiles().value(0);
        Modal->close();
    };
    Mainform->Playback->SetEndWhenDone(true);
    Mainform->Openfile1->trigger();
    QVERIFY(!EndWhenDone());
    QCOMPARE(Offered.size(), 2);
    QCOMPARE(Offered[1], Path);
    QVERIFY(Mainform->PlayBtn->isEnabled());
    QCOMPARE(Mainform->Panels[2]->text(), QStringLiteral("chosen.aud"));
}

void TestMainform::playPauseResumeStop()
{
    Start();
    TMainform& Form = *Mainform;
    Form.LoadFile(Fixture(QStringLiteral("long.aud"), LongFile));

    Form.PlayBtn->click(); // play
    QVERIFY(Player()->Active());
    QCOMPARE(Form.PlayBtnGlyph(), int(glPause));
    QVERIFY(Form.StopBtn->isEnabled());
    QVERIFY(Sim()->CompleteNext());
    Sim()->WaitIdle();
    Settle();
    QCOMPARE(Form.TrackBar1->value(), 32768);
    QCOMPARE(Form.Panels[0]->text(), QStringLiteral("00:00,74")); // 32768 bytes at 44100 a second

    Form.PlayBtn->click(); // pause: the progress holds
    QVERIFY(Player()->Paused());
    QCOMPARE(Form.PlayBtnGlyph(), int(glPlay));
    QVERIFY(!Sim()->CompleteNext());

    Form.PlayBtn->click(); // resume where it stopped
    QVERIFY(!Player()->Paused());
    QCOMPARE(Form.PlayBtnGlyph(), int(glPause));
    QVERIFY(Sim()->CompleteNext());
    Sim()->WaitIdle();
    Settle();
    QCOMPARE(Form.TrackBar1->value(), 65536);

    Form.StopBtn->click(); // back to Loaded; the time shown stays
    QVERIFY(!Player()->Active());
    QCOMPARE(Form.TrackBar1->value(), 0);
    QCOMPARE(Form.PlayBtnGlyph(), int(glPlay));
    QVERIFY(Form.PlayBtn->isEnabled());
    QVERIFY(!Form.StopBtn->isEnabled());
    QCOMPARE(Form.Panels[0]->text(), QStringLiteral("00:01,48"));

    Form.PlayBtn->click(); // from the beginning again, then stop while paused
    QCOMPARE(Sim()->Writes().back().Bytes.size(), std::size_t(32768));
    Form.PlayBtn->click();
    QVERIFY(Player()->Paused());
    Form.StopBtn->click();
    QVERIFY(!Player()->Active());
    QVERIFY(!Player()->Paused());
    QCOMPARE(Form.PlayBtnGlyph(), int(glPlay));
    QVERIFY(!Form.StopBtn->isEnabled());
}

void TestMainform::playDeviceFails()
{
    Start();
    Mainform->LoadFile(Fixture(QStringLiteral("long.aud"), LongFile));
    Sim()->FailNextOpen();
    Mainform->PlayBtn->click();
    // The device's reason goes beneath.
    QCOMPARE(FAnswerer->Texts,
             QStringList{QStringLiteral("Error opening output wave device!\nthe simulated device was told to fail")});
    QCOMPARE(FAnswerer->Captions, QStringList{QStringLiteral("Sonorel")});
    QCOMPARE(FAnswerer->ButtonCounts, QList<int>{1});
    QVERIFY(!Player()->Active());
    QVERIFY(Mainform->PlayBtn->isEnabled());
    QCOMPARE(Mainform->PlayBtnGlyph(), int(glPlay));
    QVERIFY(!Mainform->StopBtn->isEnabled());
    QCOMPARE(Mainform->TrackBar1->value(), 0);

    Mainform->PlayBtn->click(); // the device is back
    QVERIFY(Player()->Active());
}

void TestMainform::endOfPlay_data()
{
    QTest::addColumn<bool>("Repeat");
    QTest::addColumn<bool>("Rewind");
    QTest::addColumn<bool>("CommandLine");
    QTest::addColumn<bool>("Closed");
    QTest::addColumn<bool>("Repeated");
    QTest::addColumn<int>("TrackBar");
    QTest::newRow("no options: ended at the last position")
        << false << false << false << false << false << int(LongFileOutput);
    QTest::newRow("rewind: progress back to 0") << false << true << false << false << false << 0;
    QTest::newRow("repeat: starts again") << true << false << false << false << true << int(LongFileOutput);
    QTest::newRow("repeat and rewind: not done, not rewound")
        << true << true << false << false << true << int(LongFileOutput);
    QTest::newRow("command-line file ends the program")
        << false << false << true << true << false << int(LongFileOutput);
    QTest::newRow("command-line file with rewind ends the program before rewinding")
        << false << true << true << true << false << int(LongFileOutput);
    QTest::newRow("command-line file with repeat never ends")
        << true << false << true << false << true << int(LongFileOutput);
}

void TestMainform::playsAtTheFilesRate_data()
{
    QTest::addColumn<QByteArray>("Bytes");
    QTest::addColumn<int>("Rate");
    QTest::addColumn<int>("Channels");
    QTest::addColumn<QString>("Length");
    // 20 chunks: 40960 bytes of 16-bit output, or 40960 8-bit samples of Westwood ADPCM.
    QTest::newRow("IMA ADPCM, 22050 Hz mono, as ever")
        << AudBytes({.Chunks = AudBuilder::FullChunks(20)}) << 22050 << 1 << QStringLiteral("00:00,92");
    QTest::newRow("IMA ADPCM, 11025 Hz mono") << AudBytes({.Frequency = 11025, .Chunks = AudBuilder::FullChunks(20)})
                                              << 11025 << 1 << QStringLiteral("00:01,85");
    QTest::newRow("IMA ADPCM, 44100 Hz stereo")
        << AudBytes({.Frequency = 44100, .Flags = 3, .Chunks = AudBuilder::FullChunks(20)}) << 44100 << 2
        << QStringLiteral("00:00,23");
    QTest::newRow("Westwood ADPCM, 22050 Hz")
        << AudBytes({.Flags = 0, .Compression = 1, .Chunks = AudBuilder::FullChunks(20)}) << 22050 << 1
        << QStringLiteral("00:01,85");
    QTest::newRow("rate 0 plays at 22050 Hz")
        << AudBytes({.Frequency = 0, .Chunks = AudBuilder::FullChunks(20)}) << 22050 << 1 << QStringLiteral("00:00,92");
}

void TestMainform::playsAtTheFilesRate()
{
    QFETCH(QByteArray, Bytes);
    QFETCH(int, Rate);
    QFETCH(int, Channels);
    QFETCH(QString, Length);
    Start();
    TMainform& Form = *Mainform;
    const QString Path = FFiles.filePath(QStringLiteral("rate.aud"));
    QVERIFY(WriteFile(Path, Bytes));
    LoadAndPlay(Path);
    QCOMPARE(Form.Panels[1]->text(), Length);
    QCOMPARE(Form.TrackBar1->maximum(), 40960);

    const WAVEFORMATEX Format = Sim()->LastFormat();
    QCOMPARE(int(Format.nSamplesPerSec), Rate);
    QCOMPARE(int(Format.nChannels), Channels);
    QCOMPARE(int(Format.wBitsPerSample), 16);

    PlayOut();
    QVERIFY(!Player()->Active());
    QCOMPARE(Form.TrackBar1->value(), 40960);
    QCOMPARE(Form.Panels[0]->text(), Length);
}

void TestMainform::endOfPlay()
{
    QFETCH(bool, Repeat);
    QFETCH(bool, Rewind);
    QFETCH(bool, CommandLine);
    QFETCH(bool, Closed);
    QFETCH(bool, Repeated);
    QFETCH(int, TrackBar);
    QVERIFY(FOptions.Write(QByteArrayLiteral("[General]\nRepeat=") + (Repeat ? "1" : "0")
                           + "\nRewind=" + (Rewind ? "1" : "0") + "\n"));
    Sim()->ResetCounts();
    const QString Path = Fixture(QStringLiteral("long.aud"), LongFile);
    Start(CommandLine ? QStringList{Path} : QStringList());
    if (!CommandLine)
        LoadAndPlay(Path);
    QVERIFY(Player()->Active());
    QCOMPARE(EndWhenDone(), CommandLine);
    QFile::remove(FOptions.Path());

    // With Repeat, one pass: the next follows on the same device.
    if (Repeat)
        CompleteBuffers(LongFileBuffers);
    else
        PlayOut();
    TMainform& Form = *Mainform;
    QCOMPARE(!Form.isVisible(), Closed);
    QCOMPARE(Player()->Active(), Repeated);
    QCOMPARE(Form.TrackBar1->value(), TrackBar);
    QCOMPARE(Form.Panels[0]->text(), QStringLiteral("00:04,65")); // all 205200 bytes
    QCOMPARE(Form.PlayBtnGlyph(), int(Repeated ? glPause : glPlay));
    QVERIFY(Form.PlayBtn->isEnabled());
    QVERIFY(Form.StopBtn->isEnabled());
    if (Repeat) {
        QVERIFY(!EndWhenDone() || CommandLine);
        QCOMPARE(Sim()->OpenDevices(), 1);
        QCOMPARE(Sim()->Counts().Closes, 0);
    }
    // Closing stores both options.
    QCOMPARE(FOptions.Read().contains("Repeat=") && FOptions.Read().contains("Rewind="), Closed);
    QVERIFY(FAnswerer->Texts.isEmpty());

    if (Repeated) {
        // Every pass starts from the first chunk: the first buffer of the second pass
        // holds what the first buffer of the first held.
        const auto Writes = Sim()->Writes();
        QCOMPARE(Writes.size(), std::size_t(LongFileBuffers + OutputBufferCount));
        QCOMPARE(Writes[LongFileBuffers].Bytes, Writes[0].Bytes);
        // The position starts from 0 with the next pass.
        CompleteBuffers(1);
        QCOMPARE(Form.TrackBar1->value(), OutputBufferSize);
        QVERIFY(!EndWhenDone()); // a sound that repeated never ends the program
        // Unticking Repeat during the pass makes it the last one: it plays to its end.
        Form.Repeat1->trigger();
        PlayOut();
        QVERIFY(!Player()->Active());
        QCOMPARE(Form.TrackBar1->value(), Rewind ? 0 : int(LongFileOutput));
        QCOMPARE(Sim()->Counts().Opens, 1);
        QCOMPARE(Form.PlayBtnGlyph(), int(glPlay));
        QVERIFY(Form.isVisible()); // EndWhenDone stays cleared once Repeat cleared it
    } else if (!Closed) {
        // From Ended, Play starts from the beginning and Stop takes everything back.
        Form.PlayBtn->click();
        QVERIFY(Player()->Active());
        Form.StopBtn->click();
        QCOMPARE(Form.TrackBar1->value(), 0);
        QVERIFY(!Form.StopBtn->isEnabled());
    }
}

void TestMainform::repeatDeviceFails()
{
    Start();
    LoadAndPlay(Fixture(QStringLiteral("long.aud"), LongFile));
    // Repeat ticked once the pass's last buffer has gone to the device: the window
    // starts the sound again when it ends, and that open fails.
    CompleteBuffers(LongFileBuffers - OutputBufferCount);
    Mainform->Repeat1->setChecked(true);
    Sim()->FailNextOpen();
    PlayOut();
    QVERIFY(FAnswerer->Texts.isEmpty());
    QVERIFY(!Player()->Active());
    QCOMPARE(Mainform->PlayBtnGlyph(), int(glPlay));
    QVERIFY(Mainform->StopBtn->isEnabled());
}

void TestMainform::silentPassNotRepeated_data()
{
    QTest::addColumn<QByteArray>("Bytes");
    QTest::addColumn<bool>("Rewind");
    QTest::addColumn<bool>("CommandLine");
    const QByteArray HeaderOnly = AudBytes({.OutputSize = 44100});
    const QByteArray NoOutput = AudBytes({.Chunks = {{512, 0, -1}}});
    QTest::newRow("header only") << HeaderOnly << false << false;
    QTest::newRow("header only, rewind") << HeaderOnly << true << false;
    QTest::newRow("chunks declaring no output") << NoOutput << false << false;
    QTest::newRow("header only from the command line ends the program") << HeaderOnly << false << true;
}

void TestMainform::silentPassNotRepeated()
{
    QFETCH(QByteArray, Bytes);
    QFETCH(bool, Rewind);
    QFETCH(bool, CommandLine);
    QVERIFY(FOptions.Write(QByteArrayLiteral("[General]\nRepeat=1\nRewind=") + (Rewind ? "1" : "0") + "\n"));
    const QString Path = FFiles.filePath(QStringLiteral("silent.aud"));
    QVERIFY(WriteFile(Path, Bytes));
    Sim()->ResetCounts();
    Start(CommandLine ? QStringList{Path} : QStringList());
    if (!CommandLine)
        LoadAndPlay(Path);
    QVERIFY(Player()->Active());

    PlayOut();
    Settle();
    QCOMPARE(Sim()->Counts().Opens, 1);
    QVERIFY(!Player()->Active());
    QVERIFY(Mainform->Repeat1->isChecked());
    QCOMPARE(!Mainform->isVisible(), CommandLine);
    QCOMPARE(Mainform->PlayBtnGlyph(), int(glPlay));
    QVERIFY(Mainform->PlayBtn->isEnabled());
    QVERIFY(Mainform->StopBtn->isEnabled());
    QCOMPARE(Mainform->TrackBar1->value(), 0);
    QVERIFY(FAnswerer->Texts.isEmpty());
}

void TestMainform::readErrorDuringPlayback()
{
    const QString Path = Fixture(QStringLiteral("long.aud"), LongFile);
    QVERIFY(FOptions.Write("[General]\nRepeat=1\n"));
    Start({Path});
    QVERIFY(Player()->Active());
    // The file goes away under the player: the next refill cannot read.
    Mainform->Playback->File().Close();
    PlayOut();
    QCOMPARE(FAnswerer->Texts.size(), 1);
    QVERIFY(!FAnswerer->Texts[0].isEmpty());
    QCOMPARE(FAnswerer->Captions, QStringList{QStringLiteral("Sonorel")});
    QVERIFY(!Player()->Active()); // not repeated
    QVERIFY(Mainform->isVisible());
    QCOMPARE(Mainform->PlayBtnGlyph(), int(glPlay));
}

enum TTakeOver {
    toAboutBox,
    toFileInformation,
    toPauseResume,
    toStop,
    toOpenCancelled,
    toOptions,
    toWindowPlay,
    toSpaceKey,
    toSKey
};

void TestMainform::closeWhenDone_data()
{
    QTest::addColumn<int>("Action");
    QTest::addColumn<bool>("StillSet");
    QTest::newRow("About box") << int(toAboutBox) << true;
    QTest::newRow("toggling the options") << int(toOptions) << true;
    QTest::newRow("the window's own Play action") << int(toWindowPlay) << true;
    QTest::newRow("File information") << int(toFileInformation) << false;
    QTest::newRow("pause and resume with the button") << int(toPauseResume) << false;
    QTest::newRow("Stop") << int(toStop) << false;
    QTest::newRow("open dialog, cancelled") << int(toOpenCancelled) << false;
    QTest::newRow("pause and resume with Space") << int(toSpaceKey) << false;
    QTest::newRow("stop with S") << int(toSKey) << false;
}

void TestMainform::closeWhenDone()
{
    QFETCH(int, Action);
    QFETCH(bool, StillSet);
    Start({Fixture(QStringLiteral("long.aud"), LongFile)});
    QVERIFY(EndWhenDone());
    TMainform& Form = *Mainform;
    switch (Action) {
    case toAboutBox:
        Form.Info1->trigger();
        break;
    case toFileInformation:
        Form.Information1->trigger();
        break;
    case toPauseResume:
        Form.PlayBtn->click();
        Form.PlayBtn->click();
        break;
    case toStop:
        Form.StopBtn->click();
        break;
    case toOpenCancelled:
        Form.Openfile1->trigger();
        break;
    case toOptions:
        Form.Repeat1->trigger();
        Form.Repeat1->trigger();
        Form.Rewind1->trigger();
        break;
    case toWindowPlay:
        Form.PlayBtnClick(&Form); // pauses
        Form.PlayBtnClick(&Form); // resumes
        break;
    case toSpaceKey:
        PressKey(Qt::Key_Space);
        QVERIFY(Player()->Paused());
        PressKey(Qt::Key_Space);
        QVERIFY(!Player()->Paused());
        break;
    case toSKey:
        PressKey(Qt::Key_S);
        QVERIFY(!Player()->Active());
        break;
    }
    QCOMPARE(EndWhenDone(), StillSet);
    PlayOut();
    QCOMPARE(Form.isVisible(), !StillSet);
}

enum TLateAction {
    laStop,
    laPlay,
    laLoad
};

void TestMainform::staleNotificationsDropped_data()
{
    QTest::addColumn<int>("Action");
    QTest::addColumn<bool>("Repeat");
    QTest::addColumn<int>("Opens"); // devices opened after the action
    QTest::newRow("Stop: a stopped sound is not repeated") << int(laStop) << true << 0;
    QTest::newRow("Play: the new playback is not restarted") << int(laPlay) << true << 1;
    QTest::newRow("load: the new file is not played") << int(laLoad) << true << 0;
    QTest::newRow("load: the program is not closed") << int(laLoad) << false << 0;
}

void TestMainform::staleNotificationsDropped()
{
    QFETCH(int, Action);
    QFETCH(bool, Repeat);
    QFETCH(int, Opens);
    QVERIFY(FOptions.Write("[General]\nRepeat=0\n"));
    const QString Path = Fixture(QStringLiteral("long.aud"), LongFile);
    Start({Path});
    QVERIFY(Player()->Active());
    if (Repeat) {
        // Ticked once the last buffer has gone to the device: the sound still ends, and
        // its finished notification would start it again.
        for (int Index = 0; Index < LongFileBuffers - OutputBufferCount; ++Index) {
            QVERIFY(Sim()->CompleteNext());
            Sim()->WaitIdle();
        }
        Mainform->Repeat1->setChecked(true);
    }
    CompleteAll(); // the sound has ended; its notifications wait for the window
    QVERIFY(!Player()->Active());
    Sim()->ResetCounts();

    switch (Action) {
    case laStop:
        Mainform->StopBtnClick(Mainform->StopBtn);
        break;
    case laPlay:
        Mainform->PlayBtnClick(Mainform->PlayBtn);
        break;
    case laLoad:
        Mainform->LoadFile(Path);
        break;
    }
    Settle();
    QVERIFY(Mainform->isVisible());
    QCOMPARE(Sim()->Counts().Opens, Opens);
    QCOMPARE(Player()->Active(), Opens == 1);
    QCOMPARE(Mainform->PlayBtnGlyph(), int(Opens == 1 ? glPause : glPlay));
    QCOMPARE(Mainform->TrackBar1->value(), 0);
}

void TestMainform::commandLineFile_data()
{
    QTest::addColumn<QByteArray>("FileName");  // in the files' folder
    QTest::addColumn<QByteArrayList>("Words"); // %1: the folder
    QTest::addColumn<QString>("Shown");        // in the status bar
    // Two words without quotes and no extension: joined again and ".aud" appended.
    QTest::newRow("split at a blank") << QByteArray("my song.aud") << QByteArrayList{"%1/my", "song"}
                                      << QStringLiteral("my song.aud");
    // Bytes from an old CD image: Latin-1 0xE9, not UTF-8.
    QTest::newRow("not valid UTF-8") << QByteArray("lat\xe9in.aud") << QByteArrayList{"%1/lat\xe9in.aud"}
                                     << QFile::decodeName("lat\xe9in.aud");
}

void TestMainform::commandLineFile()
{
    QFETCH(QByteArray, FileName);
    QFETCH(QByteArrayList, Words);
    QFETCH(QString, Shown);
    const QByteArray Folder = QFile::encodeName(FFiles.path());
    QVERIFY(WriteNativeFile(Folder + '/' + FileName, AudBytes(LongFile)));
    for (QByteArray& Word : Words)
        Word.replace("%1", Folder);
    StartWithWords(Words);
    QVERIFY(FAnswerer->Texts.isEmpty());
    QCOMPARE(Mainform->Panels[2]->text(), Shown);
    QVERIFY(Player()->Active());
    QVERIFY(EndWhenDone());
    QCOMPARE(Mainform->PlayBtnGlyph(), int(glPause));
    QVERIFY(Mainform->StopBtn->isEnabled());
    // It plays to its end and the program closes.
    PlayOut();
    QVERIFY(!Mainform->isVisible());
}

void TestMainform::commandLineFileNotPlayed_data()
{
    QTest::addColumn<QByteArray>("Bytes"); // null: no file; "/": a folder of that name
    QTest::addColumn<QString>("Message");  // %1: the file's path
    QTest::newRow("missing") << QByteArray()
                             << QStringLiteral("Cannot open the sound file \"%1\": No such file or directory.");
    QTest::newRow("a folder") << QByteArray("/")
                              << QStringLiteral("Cannot read the sound file \"%1\": Is a directory.");
    QTest::newRow("too short") << QByteArray("AUD")
                               << QStringLiteral("The file \"%1\" is too short to be an AUD file.");
    QTest::newRow("refused") << AudBytes({.Flags = 0, .Compression = 0, .Chunks = AudBuilder::FullChunks(1)})
                             << QStringLiteral("Unknown AUD format!\n%1");
}

void TestMainform::commandLineFileNotPlayed()
{
    QFETCH(QByteArray, Bytes);
    QFETCH(QString, Message);
    const QString Path = FFiles.filePath(QStringLiteral("unplayable.aud"));
    QFile::remove(Path);
    QDir(Path).removeRecursively();
    if (Bytes == "/")
        QVERIFY(QDir().mkdir(Path));
    else if (!Bytes.isNull())
        QVERIFY(WriteFile(Path, Bytes));
    // The box shows over the window, though the load was tried before the window was built.
    bool OverWindow = false;
    FAnswerer->BeforeAnswer
        = [&](QWidget* Box) { OverWindow = Box->parentWidget() == Mainform && Mainform->isVisible(); };
    Start({Path});
    QCOMPARE(FAnswerer->Texts, QStringList{Message.contains(u'%') ? Message.arg(Path) : Message});
    QCOMPARE(FAnswerer->Captions, QStringList{QStringLiteral("Sonorel")});
    QVERIFY(OverWindow);
    QVERIFY(!Player()->Active());
    QVERIFY(!Mainform->PlayBtn->isEnabled());
    Settle();
    QVERIFY(Mainform->isVisible());
}

void TestMainform::soundBeforeWindow()
{
    QVERIFY(FOptions.Write("[General]\nRepeat=1\nRewind=1\n"));
    const QString Refused
        = Fixture(QStringLiteral("refused.aud"), {.Flags = 0, .Compression = 0, .Chunks = AudBuilder::FullChunks(1)});
    const QString Path = Fixture(QStringLiteral("good.aud"), LongFile);
    CreateForms({QFile::encodeName(Refused), QFile::encodeName(Path)}, true);
    QVERIFY(Player() != nullptr && Player()->Active());
    QCOMPARE(Sim()->Writes().size(), std::size_t(OutputBufferCount));
    TMainform& Form = *Mainform;
    QVERIFY(!Form.isVisible());
    QCOMPARE(Form.Panels[2]->text(), QStringLiteral("2/2  good.aud"));
    QCOMPARE(Form.Panels[1]->text(), QStringLiteral("00:04,65"));
    QVERIFY(Form.Information1->isEnabled());
    QCOMPARE(Form.PlayBtnGlyph(), int(glPause));
    QVERIFY(Form.StopBtn->isEnabled());
    QVERIFY(Form.Repeat1->isChecked());
    QVERIFY(Form.Rewind1->isChecked());

    Form.show();
    Settle();
    QVERIFY(FAnswerer->Texts.isEmpty());
    QCOMPARE(Form.StatusBar1->currentMessage(), QStringLiteral("Skipped: Unknown AUD format! ") + Refused);
    // Repeat as stored: the pass ends and the next follows on the same device.
    CompleteBuffers(LongFileBuffers);
    QVERIFY(Form.isVisible());
    QVERIFY(Player()->Active());
    QCOMPARE(Sim()->OpenDevices(), 1);
}

void TestMainform::soundEndsBeforeFirstShow()
{
    QVERIFY(FOptions.Write("[General]\nRewind=1\n"));
    CreateForms({QFile::encodeName(Fixture(QStringLiteral("short.aud"), {.Chunks = AudBuilder::FullChunks(2)}))}, true);
    // The whole sound plays out while the window is built: its end waits in the queue
    // ahead of the first show's FormShow.
    CompleteAll();
    QVERIFY(!Player()->Active());
    Mainform->show();
    Settle();
    QVERIFY(!Mainform->isVisible());
    // Both stored, the one missing added.
    QCOMPARE(FOptions.Read(), QByteArray("[General]\nRewind=1\nRepeat=0\n"));
    QVERIFY(FAnswerer->Texts.isEmpty());
}

void TestMainform::optionUnreadableBeforeSound()
{
    QVERIFY(FOptions.Write("[General]\nRepeat=on\nRewind=1\n"));
    const QString Path = Fixture(QStringLiteral("long.aud"), LongFile);
    bool SoundUnderBox = true;
    FAnswerer->BeforeAnswer = [&](QWidget*) { SoundUnderBox = Player() != nullptr && Player()->Active(); };
    Start({Path});
    QCOMPARE(FAnswerer->Texts.size(), 1);
    QVERIFY(FAnswerer->Texts.first().startsWith(QStringLiteral("Invalid data type for 'Repeat'")));
    QVERIFY(!SoundUnderBox);
    QVERIFY(Player()->Active());
    QVERIFY(EndWhenDone());
    QVERIFY(!Mainform->Repeat1->isChecked());
    QVERIFY(Mainform->Rewind1->isChecked());
}

void TestMainform::soundStartedBeforeQt_data()
{
    QTest::addColumn<QByteArray>("Options");
    QTest::addColumn<int>("PlayedBefore"); // buffers finished before the model exists
    QTest::addColumn<bool>("Repeats");
    QTest::newRow("one buffer played, repeat and rewind stored")
        << QByteArray("[General]\nRepeat=1\nRewind=1\n") << 1 << true;
    QTest::newRow("the whole sound played, nothing stored") << QByteArray() << LongFileBuffers << false;
}

void TestMainform::soundStartedBeforeQt()
{
    QFETCH(QByteArray, Options);
    QFETCH(int, PlayedBefore);
    QFETCH(bool, Repeats);
    if (!Options.isEmpty())
        QVERIFY(FOptions.Write(Options));
    const QString Path = Fixture(QStringLiteral("good.aud"), LongFile);
    std::unique_ptr<TEarlySound> Early = StartEarlySound({QFile::encodeName(Path).toStdString()}, {});
    QVERIFY(Early != nullptr);
    QCOMPARE(Sim()->Writes().size(), std::size_t(OutputBufferCount));
    for (int Index = 0; Index < PlayedBefore; ++Index) {
        QVERIFY(Sim()->CompleteNext());
        Sim()->WaitIdle();
    }
    CreateForms({QFile::encodeName(Path)}, AdoptSound(*Early));
    Early.reset(); // taken over: nothing of it is stopped or closed
    TMainform& Form = *Mainform;
    QVERIFY(Form.Repeat1->isChecked() == Repeats);
    QVERIFY(Form.Rewind1->isChecked() == Repeats);
    Form.show();
    Settle();
    QVERIFY(FAnswerer->Texts.isEmpty());
    if (PlayedBefore == LongFileBuffers) {
        // The end came before the model: the program ends as for any command-line file.
        QVERIFY(!Form.isVisible());
        QCOMPARE(Sim()->OpenDevices(), 0);
        return;
    }
    QCOMPARE(Form.Panels[2]->text(), QStringLiteral("good.aud"));
    QCOMPARE(Form.Panels[1]->text(), QStringLiteral("00:04,65"));
    QCOMPARE(Form.PlayBtnGlyph(), int(glPause));
    QVERIFY(Form.StopBtn->isEnabled());
    // The report of the buffer played before the model existed has reached the window.
    QCOMPARE(Form.TrackBar1->value(), 32768);
    QVERIFY(EndWhenDone());
    // Repeat as stored: the pass ends and the next follows on the same device.
    CompleteBuffers(LongFileBuffers - PlayedBefore);
    QVERIFY(Form.isVisible());
    QVERIFY(Player()->Active());
    QCOMPARE(Sim()->OpenDevices(), 1);
}

void TestMainform::openDialogFileVanished()
{
    Start();
    const QString Path = Fixture(QStringLiteral("vanishing.aud"), {.Chunks = AudBuilder::FullChunks(2)});
    FAnswerer->OnDialog = [&](QWidget* Modal) {
        auto* Dialog = qobject_cast<QFileDialog*>(Modal);
        if (Dialog == nullptr) {
            Modal->close();
            return;
        }
        // The dialog has checked that the file exists; it goes before it is opened.
        connect(Dialog, &QFileDialog::fileSelected, this, [&] { QFile::remove(Path); });
        if (auto* NameField = Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            NameField->setText(Path);
        static_cast<QDialog*>(Dialog)->accept();
        if (Dialog->isVisible())
            Dialog->reject();
    };
    Mainform->EjectBtn->click();
    QVERIFY(!QFile::exists(Path));
    QCOMPARE(FAnswerer->Texts,
             QStringList{QStringLiteral("Cannot open the sound file \"%1\": No such file or directory.").arg(Path)});
    QCOMPARE(FAnswerer->Captions, QStringList{QStringLiteral("Sonorel")});
    QVERIFY(!Mainform->PlayBtn->isEnabled());
    QVERIFY(Mainform->Panels[2]->text().isEmpty());
}

enum TBoxAtEnd {
    baAboutBox,      // the user looks at the About box as the file ends
    baMessageAtClose // the user closes the window; the options cannot be saved
};

void TestMainform::boxOutlivesEndOfPlay_data()
{
    QTest::addColumn<int>("Box");
    QTest::newRow("About box") << int(baAboutBox);
    QTest::newRow("message box of the close") << int(baMessageAtClose);
}

void TestMainform::boxOutlivesEndOfPlay()
{
    QFETCH(int, Box);
    Start({Fixture(QStringLiteral("long.aud"), LongFile)});
    QVERIFY(EndWhenDone());
    bool BoxSeen = false;
    bool BoxStayed = false;
    bool WindowStayed = false;
    // The file ends while the box is open.
    const auto EndUnderBox = [&](QWidget* Modal) {
        BoxSeen = true;
        PlayOut();
        QTest::qWait(50);
        BoxStayed = Modal->isVisible() && QApplication::activeModalWidget() == Modal;
        WindowStayed = Mainform->isVisible();
    };
    if (Box == baAboutBox) {
        FAnswerer->OnDialog = [&](QWidget* Modal) {
            EndUnderBox(Modal);
            Modal->close();
        };
        Mainform->Info1->trigger();
    } else {
        FAnswerer->BeforeAnswer = EndUnderBox;
        QVERIFY(QDir().mkpath(FOptions.Path())); // a directory where the file should be
        Mainform->close();
    }
    QVERIFY(BoxSeen);
    QVERIFY(BoxStayed);
    QVERIFY(WindowStayed);
    Settle();
    // Once the box is answered the window is closed, once.
    QVERIFY(!Mainform->isVisible());
    QCOMPARE(FAnswerer->Texts.size(), Box == baAboutBox ? 0 : 1);
}

void TestMainform::optionsSurviveRestart()
{
    Start();
    Mainform->Repeat1->trigger();
    QVERIFY(Mainform->Repeat1->isChecked());
    Restart();
    QCOMPARE(FOptions.Read(), QByteArray("[General]\nRepeat=1\nRewind=0\n"));
    QVERIFY(Mainform->Repeat1->isChecked());
    QVERIFY(!Mainform->Rewind1->isChecked());

    Mainform->Repeat1->trigger();
    Mainform->Rewind1->trigger();
    Restart();
    QVERIFY(!Mainform->Repeat1->isChecked());
    QVERIFY(Mainform->Rewind1->isChecked());
}

void TestMainform::optionReadFailure()
{
    QVERIFY(FOptions.Write("[General]\nRepeat=on\nRewind=1\n"));
    Start();
    QCOMPARE(FAnswerer->Texts,
             QStringList{QStringLiteral("Invalid data type for 'Repeat'\n") + FOptions.Path()
                         + QStringLiteral(": \"on\" is not an integer")});
    QCOMPARE(FAnswerer->Captions, QStringList{QStringLiteral("Sonorel")});
    QVERIFY(!Mainform->Repeat1->isChecked());
    QVERIFY(Mainform->Rewind1->isChecked());
    // The window works on: the next close repairs the value.
    Mainform->close();
    QCOMPARE(FOptions.Read(), QByteArray("[General]\nRepeat=0\nRewind=1\n"));
}

void TestMainform::optionWriteFailure()
{
    Start();
    Mainform->Rewind1->trigger();
    QVERIFY(QDir().mkpath(FOptions.Path())); // a directory where the file should be
    Mainform->close();
    QVERIFY(!Mainform->isVisible());
    const QString Reason = u'\n' + FOptions.Path() + QStringLiteral(": Is a directory");
    QCOMPARE(FAnswerer->Texts,
             QStringList{QStringLiteral("Failed to set data for 'Repeat'") + Reason + u'\n'
                         + QStringLiteral("Failed to set data for 'Rewind'") + Reason});
}

void TestMainform::playAndStopKeys()
{
    Start();
    TMainform& Form = *Mainform;
    // No file: both buttons are disabled and so are their keys.
    PressKey(Qt::Key_Space);
    PressKey(Qt::Key_S);
    QVERIFY(!Player()->Active());
    QVERIFY(FAnswerer->Texts.isEmpty());

    QVERIFY(Form.LoadFile(Fixture(QStringLiteral("long.aud"), LongFile)));
    PressKey(Qt::Key_Space);
    QVERIFY(Player()->Active());
    QVERIFY(!Player()->Paused());
    QCOMPARE(Form.PlayBtnGlyph(), int(glPause));
    QVERIFY(Form.StopBtn->isEnabled());
    PressKey(Qt::Key_Space);
    QVERIFY(Player()->Paused());
    QCOMPARE(Form.PlayBtnGlyph(), int(glPlay));
    PressKey(Qt::Key_Space);
    QVERIFY(!Player()->Paused());
    QVERIFY(Sim()->CompleteNext());
    Sim()->WaitIdle();
    Settle();
    QVERIFY(Form.TrackBar1->value() > 0);
    PressKey(Qt::Key_S);
    QVERIFY(!Player()->Active());
    QVERIFY(!Form.StopBtn->isEnabled());
    QCOMPARE(Form.TrackBar1->value(), 0);
    // A second S, with Stop disabled, changes nothing; Space plays again.
    PressKey(Qt::Key_S);
    QVERIFY(!Player()->Active());
    PressKey(Qt::Key_Space);
    QVERIFY(Player()->Active());
    // The plain keys do not repeat when held: a held Space does not flicker.
    QVERIFY(!Form.PlayKey->autoRepeat());
}

void TestMainform::seekKeys()
{
    Start();
    TMainform& Form = *Mainform;
    for (const Qt::Key Key : {Qt::Key_Right, Qt::Key_End, Qt::Key_Left, Qt::Key_Home})
        PressKey(Key);
    QVERIFY(!Player()->Active());
    QCOMPARE(Form.TrackBar1->value(), 0);
    QVERIFY(FAnswerer->Texts.isEmpty());

    // 500 chunks of 2048 bytes at 44100 bytes a second: 23.22 s.
    QVERIFY(Form.LoadFile(Fixture(QStringLiteral("longer.aud"), {.Chunks = AudBuilder::FullChunks(500)})));
    const auto Shows = [&Form](int Bytes, const QString& Text) {
        QCOMPARE(Form.TrackBar1->value(), Bytes);
        QCOMPARE(Form.Panels[0]->text(), Text);
    };
    PressKey(Qt::Key_Right);
    PressKey(Qt::Key_Right);
    Shows(441000, QStringLiteral("00:10,00"));
    QVERIFY(!Player()->Active()); // stopped: the next Play starts there
    PressKey(Qt::Key_Space);
    QVERIFY(Player()->Active());
    Shows(441000, QStringLiteral("00:10,00"));
    PressKey(Qt::Key_Left);
    Shows(220500, QStringLiteral("00:05,00"));
    QVERIFY(Player()->Active() && !Player()->Paused());
    PressKey(Qt::Key_Home);
    Shows(0, QStringLiteral("00:00,00"));
    QVERIFY(Player()->Active());
    PressKey(Qt::Key_End);
    Shows(1024000, QStringLiteral("00:23,21"));
    QVERIFY(!Player()->Active());
    QCOMPARE(Form.PlayBtnGlyph(), int(glPlay));
    for (QToolButton* Button : {Form.Pos1Btn, Form.BackBtn, Form.ForwardBtn, Form.EndBtn})
        QVERIFY(!Button->isEnabled());
    for (QAction* Key : {Form.BackKey, Form.ForwardKey, Form.StartKey, Form.EndKey})
        QVERIFY(Key->autoRepeat());
}

void TestMainform::nextAndPreviousKeys()
{
    QVERIFY(QDir(FFiles.path()).mkpath(QStringLiteral("keys")));
    const QString A = Fixture(QStringLiteral("keys/a.aud"), LongFile);
    const QString B = Fixture(QStringLiteral("keys/b.aud"), LongFile);
    const QString C = Fixture(QStringLiteral("keys/c.aud"), LongFile);
    Start();
    TMainform& Form = *Mainform;
    LoadAndPlay(B);
    QCOMPARE(Form.Panels[2]->text(), QStringLiteral("b.aud"));
    QVERIFY(Form.Panels[2]->toolTip().isEmpty());
    const std::pair<Qt::Key, QString> Steps[]
        = {{Qt::Key_N, C}, {Qt::Key_N, C}, {Qt::Key_P, B}, {Qt::Key_MediaPrevious, A}, {Qt::Key_MediaNext, B}};
    for (const auto& [Key, Path] : Steps) {
        PressKey(Key);
        QCOMPARE(Form.LoadedFileName(), Path);
        QVERIFY(Player()->Active());
    }
    QCOMPARE(Form.Panels[2]->text(), QStringLiteral("2/3  b.aud"));
    QCOMPARE(Form.Panels[2]->toolTip(), QStringLiteral("File 2 of 3. Next file: N, previous file: P"));
    QCOMPARE(Form.PlayBtnGlyph(), int(glPause));
    QVERIFY(FAnswerer->Texts.isEmpty());
}

void TestMainform::openDialogSeveral()
{
    QVERIFY(QDir(FFiles.path()).mkpath(QStringLiteral("chosen")));
    const QString A = Fixture(QStringLiteral("chosen/a.aud"), LongFile);
    const QString B = Fixture(QStringLiteral("chosen/b.aud"), LongFile);
    Fixture(QStringLiteral("chosen/c.aud"), LongFile); // not chosen
    Start();
    FAnswerer->OnDialog = [&](QWidget* Modal) {
        auto* Dialog = qobject_cast<QFileDialog*>(Modal);
        if (Dialog == nullptr) {
            Modal->close();
            return;
        }
        Dialog->setDirectory(FFiles.filePath(QStringLiteral("chosen")));
        if (auto* NameField = Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            NameField->setText(QStringLiteral("\"b.aud\" \"a.aud\""));
        static_cast<QDialog*>(Dialog)->accept();
        if (Dialog->isVisible())
            Dialog->reject();
    };
    Mainform->EjectBtn->click();
    QCOMPARE(Mainform->Playback->Place().Count, 2);
    const QString First = Mainform->LoadedFileName();
    QVERIFY2(First == A || First == B, qPrintable(First));
    QVERIFY(!Player()->Active()); // loaded, as one file chosen is
    Mainform->PlayBtnClick(Mainform->PlayBtn);
    PlayOut();
    const QString Second = Mainform->LoadedFileName();
    QCOMPARE(QSet<QString>({First, Second}), QSet<QString>({A, B}));
    QVERIFY(Player()->Active());
    QCOMPARE(Mainform->Panels[2]->text(), QStringLiteral("2/2  ") + QFileInfo(Second).fileName());
}

void TestMainform::accessibleNamesAndTips()
{
    Start();
    TMainform& Form = *Mainform;
    const auto Name = [](QWidget* Widget) {
        QAccessibleInterface* Accessible = QAccessible::queryAccessibleInterface(Widget);
        return Accessible != nullptr ? Accessible->text(QAccessible::Name) : QString();
    };
    const std::tuple<QWidget*, QString, QString> Expected[] = {
        {Form.PlayBtn, QStringLiteral("Play"), QStringLiteral("Play (Space)")},
        {Form.StopBtn, QStringLiteral("Stop"), QStringLiteral("Stop (S)")},
        {Form.EjectBtn, QStringLiteral("Open file"), QStringLiteral("Open file (Ctrl+O)")},
        {Form.Pos1Btn, QStringLiteral("Seek to start"), QStringLiteral("To the start (Home)")},
        {Form.BackBtn, QStringLiteral("Seek backward"), QStringLiteral("Seek backward (Left)")},
        {Form.ForwardBtn, QStringLiteral("Seek forward"), QStringLiteral("Seek forward (Right)")},
        {Form.EndBtn, QStringLiteral("Seek to end"), QStringLiteral("To the end (End)")},
        {Form.TrackBar1, QStringLiteral("Progress"), QString()},
        {Form.Panels[0], QStringLiteral("Position"), QString()},
        {Form.Panels[1], QStringLiteral("Length"), QString()},
        {Form.Panels[2], QStringLiteral("File name"), QString()},
    };
    for (const auto& [Widget, AccessibleName, Tip] : Expected) {
        QCOMPARE(Name(Widget), AccessibleName);
        QCOMPARE(Widget->toolTip(), Tip);
    }

    // While it plays, a click on Play pauses: its name and tip say so.
    LoadAndPlay(Fixture(QStringLiteral("long.aud"), LongFile));
    QCOMPARE(Name(Form.PlayBtn), QStringLiteral("Pause"));
    QCOMPARE(Form.PlayBtn->toolTip(), QStringLiteral("Pause (Space)"));
    Form.StopBtn->click();
    QCOMPARE(Name(Form.PlayBtn), QStringLiteral("Play"));
}

void TestMainform::accessibleContents_data()
{
    QTest::addColumn<int>("Frequency");
    QTest::addColumn<int>("Flags");
    QTest::addColumn<int>("Compression");
    QTest::addColumn<QString>("Position");
    QTest::addColumn<QString>("Length");
    QTest::addColumn<double>("Seconds");
    QTest::addColumn<double>("LengthSeconds");
    // The first buffer of 32768 output bytes has played; the header declares 205200
    // bytes in the file's own terms.
    QTest::newRow("16-bit mono at 22050 Hz: 44100 bytes a second")
        << 22050 << 2 << 99 << QStringLiteral("00:00,74") << QStringLiteral("00:04,65") << 32768 / 44100.0
        << 205200 / 44100.0;
    QTest::newRow("16-bit stereo at 44100 Hz: 176400 bytes a second")
        << 44100 << 3 << 99 << QStringLiteral("00:00,18") << QStringLiteral("00:01,16") << 32768 / 176400.0
        << 205200 / 176400.0;
    // 32768 bytes of 16-bit output are 16384 of the file's 8-bit samples.
    QTest::newRow("Westwood ADPCM, 8-bit at 22050 Hz: 22050 bytes a second")
        << 22050 << 0 << 1 << QStringLiteral("00:00,74") << QStringLiteral("00:09,30") << 16384 / 22050.0
        << 205200 / 22050.0;
}

void TestMainform::accessibleContents()
{
    QFETCH(int, Frequency);
    QFETCH(int, Flags);
    QFETCH(int, Compression);
    QFETCH(QString, Position);
    QFETCH(QString, Length);
    QFETCH(double, Seconds);
    QFETCH(double, LengthSeconds);
    Start();
    TMainform& Form = *Mainform;
    AudBuilder::TLayout Layout = LongFile;
    Layout.Frequency = static_cast<std::uint16_t>(Frequency);
    Layout.Flags = static_cast<std::uint8_t>(Flags);
    Layout.Compression = static_cast<std::uint8_t>(Compression);
    LoadAndPlay(Fixture(QStringLiteral("contents.aud"), Layout));
    QVERIFY(Sim()->CompleteNext());
    Sim()->WaitIdle();
    Settle();

    const auto Contents = [](QWidget* Widget) {
        QAccessibleInterface* Panel = QAccessible::queryAccessibleInterface(Widget);
        QAccessibleTextInterface* Text = Panel->textInterface();
        return Text != nullptr ? Text->text(0, Text->characterCount()) : QString();
    };
    QCOMPARE(Contents(Form.Panels[0]), Position);
    QCOMPARE(Contents(Form.Panels[1]), Length);
    QCOMPARE(Contents(Form.Panels[2]), QStringLiteral("contents.aud"));

    QAccessibleInterface* Progress = QAccessible::queryAccessibleInterface(Form.TrackBar1);
    const QString Spoken = Position + QStringLiteral(" of ") + Length;
    QCOMPARE(Progress->text(QAccessible::Value), Spoken);
    QCOMPARE(Progress->text(QAccessible::Description), Spoken);
    QAccessibleValueInterface* Value = Progress->valueInterface();
    QVERIFY(Value != nullptr);
    QCOMPARE(Value->currentValue().toDouble(), Seconds);
    QCOMPARE(Value->maximumValue().toDouble(), LengthSeconds);
    QCOMPARE(Value->minimumValue().toDouble(), 0.0);
}

void TestMainform::machineWideDefaults()
{
    const QByteArray Defaults("[General]\nRepeat=1\nRewind=1\n");
    QVERIFY(FOptions.WriteMachine(Defaults));
    Start();
    QVERIFY(Mainform->Repeat1->isChecked());
    QVERIFY(Mainform->Rewind1->isChecked());
    Mainform->Repeat1->trigger();
    Mainform->close();
    QVERIFY(!Mainform->isVisible());
    QCOMPARE(FAnswerer->Texts, QStringList());
    QCOMPARE(FOptions.Read(), QByteArray("[General]\nRepeat=0\nRewind=1\n"));
    QCOMPARE(TOptionsFile::ReadAt(FOptions.MachinePath()), Defaults);
}

void TestMainform::unparsableLineElsewhere()
{
    const QByteArray Ini("[General]\nRepeat=0\nRewind=0\n\n[Other]\nnot a key\n");
    QVERIFY(FOptions.Write(Ini));
    Start();
    Mainform->Repeat1->trigger();
    Mainform->close();
    QCOMPARE(FAnswerer->Texts, QStringList());
    QCOMPARE(FOptions.Read(), QByteArray("[General]\nRepeat=1\nRewind=0\n\n[Other]\nnot a key\n"));
}

void TestMainform::escapeCloses()
{
    Start();
    Mainform->Rewind1->trigger();
    Mainform->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Mainform));
    QTest::keyClick(Mainform, Qt::Key_Escape);
    QVERIFY(!Mainform->isVisible());
    QCOMPARE(FOptions.Read(), QByteArray("[General]\nRepeat=0\nRewind=1\n"));
}

void TestMainform::closeBeforeFormShow()
{
    QVERIFY(FOptions.Write("[General]\nRepeat=1\nRewind=1\n"));
    CreateForms({QFile::encodeName(Fixture(QStringLiteral("long.aud"), LongFile))});
    Mainform->close();
    QVERIFY(Player() == nullptr);
    AfterMessageLoop();
    QCOMPARE(FOptions.Read(), QByteArray("[General]\nRepeat=1\nRewind=1\n"));
    // A show that comes after the close starts nothing.
    Mainform->show();
    Settle();
    QVERIFY(Player() == nullptr);
    QVERIFY(!EndWhenDone());
}

QTEST_MAIN(TestMainform)
#include "tst_mainform.moc"
