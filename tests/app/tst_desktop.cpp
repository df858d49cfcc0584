// The window as the desktop reaches it, on a private session bus (dbus-run-session) and
// the simulated sound device: the MPRIS service (bus names, properties and their
// changes, the commands acting as the buttons do, Repeat forever as the loop status)
// and files dropped on the window.
#include "ModalAnswerer.h"
#include "OptionsFile.h"
#include "ProgramRun.h"
#include "TestFiles.h"

#include "app/ProgramObjects.h"
#include "app/Unit2.h"
#include "audio/Player.h"
#include "audio/SimWaveBackend.h"

#include <QAction>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QSet>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <chrono>
#include <memory>

namespace {

const QString BusName = QStringLiteral("org.mpris.MediaPlayer2.sonorel");
const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString RootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// 41 full chunks of 512 packed bytes: 83968 bytes of output, three buffers played by hand.
const AudBuilder::TLayout ShortFile{.Chunks = AudBuilder::FullChunks(40, 512)};
constexpr qlonglong ShortFileOutput = 41 * 2048;
constexpr int ShortFileBuffers = 3; // of 32768 bytes

TSimWaveBackend* Sim() { return ActiveSimWaveBackend(); }

// The window's model: its player (made at the first show) and whether the program ends
// when the sound is done.
TPlayer* Player() { return Mainform->Playback->Player(); }
bool EndWhenDone() { return Mainform->Playback->EndWhenDone(); }

void Settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Plays the sound to its end and applies what the player reported.
void PlayOut()
{
    while (Sim()->CompleteNext())
        Sim()->WaitIdle();
    Sim()->WaitIdle();
    Settle();
}

// A D-Bus value as plain Qt values: a{sv} arrives as a QDBusArgument.
QVariant Plain(const QVariant& Value)
{
    if (Value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(Value.value<QDBusArgument>());
    return Value;
}

QString TrackId(const QVariantMap& Metadata)
{
    return Metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
}

} // namespace

// Reaches the window through the bus daemon, as another program would: a connection of
// its own, with calls that keep the window's message loop running while they wait.
class TBusClient : public QObject {
    Q_OBJECT
public:
    TBusClient()
        : Bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop-client")))
    {
    }
    ~TBusClient() override { QDBusConnection::disconnectFromBus(QStringLiteral("desktop-client")); }

    QDBusConnection Bus;
    QList<QVariantMap> Changes; // the Player interface's PropertiesChanged, in order

    bool Watch(const QString& Service)
    {
        return Bus.connect(Service, ObjectPath, PropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                           SLOT(PropertiesChanged(QString, QVariantMap, QStringList)));
    }

    QDBusMessage Call(const QString& Interface, const QString& Method, const QVariantList& Arguments = {},
                      const QString& Service = BusName)
    {
        QDBusMessage Message = QDBusMessage::createMethodCall(Service, ObjectPath, Interface, Method);
        Message.setArguments(Arguments);
        return Bus.call(Message, QDBus::BlockWithGui, 10000);
    }

    QVariant Get(const QString& Interface, const QString& Name)
    {
        const QDBusMessage Reply = Call(PropertiesInterface, QStringLiteral("Get"), {Interface, Name});
        if (Reply.type() != QDBusMessage::ReplyMessage)
            return {};
        return Plain(Reply.arguments().value(0).value<QDBusVariant>().variant());
    }

    bool Set(const QString& Name, const QVariant& Value)
    {
        const QDBusMessage Reply = Call(PropertiesInterface, QStringLiteral("Set"),
                                        {PlayerInterface, Name, QVariant::fromValue(QDBusVariant(Value))});
        return Reply.type() == QDBusMessage::ReplyMessage;
    }

    // The values Name took in the changes received so far, in order.
    QVariantList ChangesOf(const QString& Name) const
    {
        QVariantList Values;
        for (const QVariantMap& Change : Changes)
            if (Change.contains(Name))
                Values << Change.value(Name);
        return Values;
    }

public Q_SLOTS:
    void PropertiesChanged(const QString& Interface, const QVariantMap& Changed, const QStringList& /*Invalidated*/)
    {
        if (Interface != PlayerInterface)
            return;
        QVariantMap Values;
        for (auto It = Changed.cbegin(); It != Changed.cend(); ++It)
            Values.insert(It.key(), Plain(It.value()));
        Changes << Values;
    }

public:
    QList<qlonglong> SeekedTo; // the Seeked signals, in order

    bool WatchSeeked()
    {
        return Bus.connect(BusName, ObjectPath, PlayerInterface, QStringLiteral("Seeked"), this,
                           SLOT(Seeked(qlonglong)));
    }

public Q_SLOTS:
    void Seeked(qlonglong Position) { SeekedTo << Position; }
};

class TestDesktop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // The bus name and what the root and player interfaces say before any file.
    void busNameAndIdentity();
    // Loading, play, pause, resume, stop and the end of the file, each announced once.
    void propertiesAcrossPlayback();
    // Length and position are told at the file's own byte rate, whatever its rate and
    // channel count.
    void timesAtTheFilesRate_data();
    void timesAtTheFilesRate();
    // On a device that plays in real time, Position read while playing is the time the
    // sound has played: within the time since Play began and since it returned.
    void positionKeepsTime();
    // With nothing to play (no file yet, a file refused) CanPlay and CanPause are false,
    // and Play and PlayPause neither open the device nor bring a box.
    void nothingToPlay();
    // OpenUri answers the caller before the load: the box about a missing file opens
    // only once the caller has its reply.
    void openUriAnswersFirst();
    // A name that is not UTF-8 reaches its file by its bytes, through the bus and by a
    // drop, and the sound menu gives it back in the same bytes.
    void nameNotUtf8_data();
    void nameNotUtf8();
    // A rate of 0 pauses; another rate changes nothing.
    void rateZeroPauses();
    // A bus command does what a click on its button does, and takes over from a
    // command-line file as a click does.
    void commandsActAsButtons_data();
    void commandsActAsButtons();
    // The loop status and Repeat forever follow each other both ways.
    void loopStatusIsRepeatForever();
    // Seek and SetPosition move as the keys do, at the file's own rate; SetPosition only
    // for the track announced and within the length; Seeked follows every move, with
    // Position at the new place; CanSeek while a file is loaded.
    void seekFromTheBus();
    // Another Sonorel gets its own name and quits as File > Exit does.
    void secondInstanceOwnName();
    // Without a session bus the program plays as before and says nothing of it.
    void noSessionBusSilent();
    // Dropped local files load and play; anything else is refused at the drag.
    void dropPlays_data();
    void dropPlays();
    void dropRefused_data();
    void dropRefused();
    // Files named together on the command line or dropped together play in turn, a
    // refused one passed in the status bar without a box; the place shows before the
    // name; a command-line list ends the program after the last.
    void severalFilesInTurn_data();
    void severalFilesInTurn();
    // Next and Previous from the bus walk the open file's folder, take over from a
    // command-line file, and announce CanGoNext, CanGoPrevious and each new track.
    void nextAndPreviousFromTheBus();

private:
    void Start(const QStringList& Arguments = {});
    QString Fixture(const QString& Name, const AudBuilder::TLayout& Layout = ShortFile);

    TOptionsFile FOptions;
    QTemporaryDir FFiles;
    std::unique_ptr<TModalAnswerer> FAnswerer;
    std::unique_ptr<TBusClient> FClient;
};

void TestDesktop::initTestCase()
{
    QVERIFY(FOptions.IsValid());
    QVERIFY(FFiles.isValid());
    QVERIFY2(Sim() != nullptr, "run with SONOREL_AUDIO=sim");
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run on a session bus (dbus-run-session)");
    qDBusRegisterMetaType<QVariantMap>();
}

void TestDesktop::init()
{
    FAnswerer = std::make_unique<TModalAnswerer>();
    Sim()->SetManual();
    FClient = std::make_unique<TBusClient>();
    QVERIFY(FClient->Bus.isConnected());
    QVERIFY(FClient->Watch(BusName));
}

void TestDesktop::cleanup()
{
    if (Mainform != nullptr)
        Mainform->close();
    AfterMessageLoop();
    DestroyForms();
    FClient.reset();
    FAnswerer.reset();
    FOptions.Remove();
}

void TestDesktop::Start(const QStringList& Arguments)
{
    QByteArrayList Words;
    for (const QString& Argument : Arguments)
        Words.append(QFile::encodeName(Argument));
    CreateForms(Words);
    Mainform->show();
    QTRY_VERIFY(Player() != nullptr);
    QTRY_VERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(BusName));
}

QString TestDesktop::Fixture(const QString& Name, const AudBuilder::TLayout& Layout)
{
    const QString Path = FFiles.filePath(Name);
    if (!WriteFile(Path, AudBytes(Layout)))
        QTest::qFail(qPrintable(QStringLiteral("cannot write ") + Path), __FILE__, __LINE__);
    return Path;
}

void TestDesktop::busNameAndIdentity()
{
    Start();
    TBusClient& Client = *FClient;
    QVERIFY(Client.Bus.interface()->isServiceRegistered(BusName));
    QCOMPARE(Client.Get(RootInterface, QStringLiteral("Identity")), QVariant(QStringLiteral("Sonorel")));
    QCOMPARE(Client.Get(RootInterface, QStringLiteral("DesktopEntry")), QVariant(QStringLiteral("sonorel")));
    for (const char* Name : {"CanQuit", "CanRaise"})
        QCOMPARE(Client.Get(RootInterface, QString::fromLatin1(Name)), QVariant(true));
    QCOMPARE(Client.Get(RootInterface, QStringLiteral("HasTrackList")), QVariant(false));
    QCOMPARE(Client.Get(PlayerInterface, QStringLiteral("CanControl")), QVariant(true));
    // Nothing to play yet.
    for (const char* Name : {"CanPlay", "CanPause", "CanSeek", "CanGoNext", "CanGoPrevious"})
        QCOMPARE(Client.Get(PlayerInterface, QString::fromLatin1(Name)), QVariant(false));
    QCOMPARE(Client.Get(PlayerInterface, QStringLiteral("PlaybackStatus")), QVariant(QStringLiteral("Stopped")));
    QCOMPARE(Client.Get(PlayerInterface, QStringLiteral("Rate")), QVariant(1.0));
    QCOMPARE(Client.Get(PlayerInterface, QStringLiteral("Volume")), QVariant(1.0));
    // The volume is the mixer's: read-only here.
    QVERIFY(!Client.Set(QStringLiteral("Volume"), 0.5));
    QCOMPARE(Client.Get(PlayerInterface, QStringLiteral("Volume")), QVariant(1.0));
    const QVariantMap Metadata = Client.Get(PlayerInterface, QStringLiteral("Metadata")).toMap();
    QCOMPARE(TrackId(Metadata), QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    QVERIFY(!Metadata.contains(QStringLiteral("xesam:url")));

    // Raise brings a minimised window back.
    Mainform->showMinimized();
    QVERIFY(Client.Call(RootInterface, QStringLiteral("Raise")).type() == QDBusMessage::ReplyMessage);
    QVERIFY(!Mainform->isMinimized());
}

void TestDesktop::propertiesAcrossPlayback()
{
    Start();
    TBusClient& Client = *FClient;
    const QString Path = Fixture(QStringLiteral("bell and drum.aud"));
    QVERIFY(Mainform->LoadFile(Path));
    QTRY_COMPARE(Client.ChangesOf(QStringLiteral("Metadata")).size(), 1);
    const QVariantMap Metadata = Client.ChangesOf(QStringLiteral("Metadata")).first().toMap();
    QCOMPARE(Metadata.value(QStringLiteral("xesam:url")),
             QVariant(QUrl::fromLocalFile(Path).toString(QUrl::FullyEncoded)));
    QVERIFY(Metadata.value(QStringLiteral("xesam:url")).toString().endsWith(QStringLiteral("/bell%20and%20drum.aud")));
    QCOMPARE(Metadata.value(QStringLiteral("xesam:title")), QVariant(QStringLiteral("bell and drum.aud")));
    // 83968 bytes at 22050 Hz, 16-bit mono: 1.904036 s.
    QCOMPARE(Metadata.value(QStringLiteral("mpris:length")).toLongLong(), 1904036);
    QCOMPARE(Mainform->Playback->Header().OutputSize, ShortFileOutput);
    QVERIFY(TrackId(Metadata).startsWith(QStringLiteral("/org/")));
    QVERIFY(TrackId(Metadata) != QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    QCOMPARE(Client.Get(PlayerInterface, QStringLiteral("Metadata")).toMap(), Metadata);

    // Play, pause, resume, stop, play again, and the end of the file.
    Mainform->PlayBtnClick(Mainform->PlayBtn);
    QTRY_COMPARE(Client.ChangesOf(QStringLiteral("PlaybackStatus")).size(), 1);
    QVERIFY(Sim()->CompleteNext());
    Sim()->WaitIdle();
    Settle();
    // One buffer of 32768 bytes played: 0.743038 s.
    QCOMPARE(Client.Get(PlayerInterface, QStringLiteral("Position")).toLongLong(), 743038);
    Mainform->PlayBtnClick(Mainform->PlayBtn);
    QTRY_COMPARE(Client.ChangesOf(QStringLiteral("PlaybackStatus")).size(), 2);
    QCOMPARE(Client.Get(PlayerInterface, QStringLiteral("PlaybackStatus")), QVariant(QStringLiteral("Paused")));
    Mainform->PlayBtnClick(Mainform->PlayBtn);
    QTRY_COMPARE(Client.ChangesOf(QStringLiteral("PlaybackStatus")).size(), 3);
    Mainform->StopBtnClick(Mainform->StopBtn);
    QTRY_COMPARE(Client.ChangesOf(QStringLiteral("PlaybackStatus")).size(), 4);
    Mainform->PlayBtnClick(Mainform->PlayBtn);
    QTRY_COMPARE(Client.ChangesOf(QStringLiteral("PlaybackStatus")).size(), 5);
    PlayOut();
    QTRY_COMPARE(Client.ChangesOf(QStringLiteral("PlaybackStatus")).size(), 6);
    const QVariantList Expected{QStringLiteral("Playing"), QStringLiteral("Paused"),  QStringLiteral("Playing"),
                                QStringLiteral("Stopped"), QStringLiteral("Playing"), QStringLiteral("Stopped")};
    QCOMPARE(Client.ChangesOf(QStringLiteral("PlaybackStatus")), Expected);
    // Nothing else changed on the way; a second file is a new track.
    QCOMPARE(Client.ChangesOf(QStringLiteral("Metadata")).size(), 1);
    QVERIFY(Mainform->LoadFile(Fixture(QStringLiteral("second.aud"))));
    QTRY_COMPARE(Client.ChangesOf(QStringLiteral("Metadata")).size(), 2);
    QVERIFY(TrackId(Client.ChangesOf(QStringLiteral("Metadata")).last().toMap()) != TrackId(Metadata));
}

void TestDesktop::timesAtTheFilesRate_data()
{
    QTest::addColumn<int>("Frequency");
    QTest::addColumn<int>("Flags");          // 3: stereo
    QTest::addColumn<qlonglong>("Length");   // of 83968 bytes of 16-bit output
    QTest::addColumn<qlonglong>("Position"); // after one buffer of 32768 bytes
    QTest::addColumn<qlonglong>("Between");  // with 8192 bytes more played, not yet reported
    // Bytes a second: 22050, 44100, 88200 and 176400.
    QTest::newRow("11025 Hz mono") << 11025 << 2 << qlonglong{3808072} << qlonglong{1486077} << qlonglong{1857596};
    QTest::newRow("11025 Hz stereo") << 11025 << 3 << qlonglong{1904036} << qlonglong{743038} << qlonglong{928798};
    QTest::newRow("22050 Hz stereo") << 22050 << 3 << qlonglong{952018} << qlonglong{371519} << qlonglong{464399};
    QTest::newRow("44100 Hz stereo") << 44100 << 3 << qlonglong{476009} << qlonglong{185759} << qlonglong{232199};
}

void TestDesktop::timesAtTheFilesRate()
{
    QFETCH(int, Frequency);
    QFETCH(int, Flags);
    QFETCH(qlonglong, Length);
    QFETCH(qlonglong, Position);
    QFETCH(qlonglong, Between);
    Start();
    AudBuilder::TLayout Layout = ShortFile;
    Layout.Frequency = static_cast<std::uint16_t>(Frequency);
    Layout.Flags = static_cast<std::uint8_t>(Flags);
    QVERIFY(Mainform->LoadFile(Fixture(QStringLiteral("rate.aud"), Layout)));
    QCOMPARE(FClient->Get(PlayerInterface, QStringLiteral("Metadata")).toMap().value(QStringLiteral("mpris:length")),
             QVariant(Length));
    QVERIFY(FClient->Call(PlayerInterface, QStringLiteral("Play")).type() == QDBusMessage::ReplyMessage);
    QTRY_VERIFY(Player()->Active());
    QCOMPARE(FClient->Get(PlayerInterface, QStringLiteral("Position")), QVariant(qlonglong{0}));
    QVERIFY(Sim()->CompleteNext());
    Sim()->WaitIdle();
    Settle();
    QCOMPARE(FClient->Get(PlayerInterface, QStringLiteral("Position")), QVariant(Position));
    // Between the reports, where the device has played to; the window still shows the report.
    QVERIFY(Sim()->PlayAhead(8192));
    QCOMPARE(FClient->Get(PlayerInterface, QStringLiteral("Position")), QVariant(Between));
    QCOMPARE(Mainform->Playback->Position().Time.count(), Position);
    // At the end the position is the length.
    PlayOut();
    QCOMPARE(FClient->Get(PlayerInterface, QStringLiteral("Position")), QVariant(Length));
}

void TestDesktop::positionKeepsTime()
{
    Start();
    // 11025 Hz stereo: 44100 bytes a second, 1.904036 s; the reports come every 0.743 s.
    AudBuilder::TLayout Layout = ShortFile;
    Layout.Frequency = 11025;
    Layout.Flags = 3;
    QVERIFY(Mainform->LoadFile(Fixture(QStringLiteral("time.aud"), Layout)));
    Sim()->SetPaced(44100);
    QElapsedTimer Clock;
    Clock.start();
    QVERIFY(FClient->Call(PlayerInterface, QStringLiteral("Play")).type() == QDBusMessage::ReplyMessage);
    QTRY_VERIFY(Player()->Active());
    const qint64 Started = Clock.nsecsElapsed() / 1000;
    for (const int Wait : {300, 700}) {
        QTest::qWait(Wait);
        const qint64 Before = Clock.nsecsElapsed() / 1000;
        const qlonglong Position = FClient->Get(PlayerInterface, QStringLiteral("Position")).toLongLong();
        const qint64 After = Clock.nsecsElapsed() / 1000;
        if (Before - Started > 1800000)
            QSKIP("the machine is too busy for the sound to be read before its end");
        QVERIFY2(Position >= Before - Started && Position <= After,
                 qPrintable(QStringLiteral("%1 us, not within %2..%3").arg(Position).arg(Before - Started).arg(After)));
    }
}

void TestDesktop::nothingToPlay()
{
    Start();
    TBusClient& Client = *FClient;
    const auto CanPlayAndPause = [&Client] {
        return QVariantList{Client.Get(PlayerInterface, QStringLiteral("CanPlay")),
                            Client.Get(PlayerInterface, QStringLiteral("CanPause"))};
    };
    const auto PlayBothWays = [&Client] {
        for (const char* Command : {"Play", "PlayPause"})
            QVERIFY(Client.Call(PlayerInterface, QString::fromLatin1(Command)).type() == QDBusMessage::ReplyMessage);
        Settle();
    };
    Sim()->ResetCounts();
    PlayBothWays();
    QCOMPARE(CanPlayAndPause(), (QVariantList{false, false}));

    // A file accepted, then one refused: Play is disabled again.
    QVERIFY(Mainform->LoadFile(Fixture(QStringLiteral("good.aud"))));
    QCOMPARE(CanPlayAndPause(), (QVariantList{true, true}));
    const QString Refused = FFiles.filePath(QStringLiteral("refused.aud"));
    QVERIFY(WriteFile(Refused, AudBytes({.Flags = 0, .Compression = 0, .Chunks = AudBuilder::FullChunks(1)})));
    QVERIFY(!Mainform->LoadFile(Refused));
    QCOMPARE(FAnswerer->Texts.size(), 1); // the refusal's own box
    QVERIFY(!Mainform->PlayBtn->isEnabled());
    QCOMPARE(CanPlayAndPause(), (QVariantList{false, false}));
    PlayBothWays();
    QCOMPARE(FAnswerer->Texts.size(), 1);
    QCOMPARE(Sim()->Counts().Opens, 0);
    QCOMPARE(Client.Get(PlayerInterface, QStringLiteral("PlaybackStatus")), QVariant(QStringLiteral("Stopped")));
    // Each change of the two was announced.
    QTRY_COMPARE(Client.ChangesOf(QStringLiteral("CanPlay")), (QVariantList{true, false}));
    QCOMPARE(Client.ChangesOf(QStringLiteral("CanPause")), (QVariantList{true, false}));
}

void TestDesktop::openUriAnswersFirst()
{
    Start();
    const QString Missing = FFiles.filePath(QStringLiteral("missing.aud"));
    QDBusMessage Message
        = QDBusMessage::createMethodCall(BusName, ObjectPath, PlayerInterface, QStringLiteral("OpenUri"));
    Message.setArguments({QUrl::fromLocalFile(Missing).toString(QUrl::FullyEncoded)});
    const QDBusPendingCall Reply = FClient->Bus.asyncCall(Message);
    // The box waits for the reply, but never longer than 10 s; an OpenUri that shows the
    // box before it answers cannot answer while the box is open.
    bool AnsweredUnderTheBox = false;
    FAnswerer->BeforeAnswer = [&](QWidget*) {
        QDeadlineTimer Deadline(10000);
        while (!Reply.isFinished() && !Deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        AnsweredUnderTheBox = Reply.isFinished();
    };
    QTRY_COMPARE_WITH_TIMEOUT(FAnswerer->Texts.size(), 1, 20000);
    QVERIFY(AnsweredUnderTheBox);
    QVERIFY(!Reply.isError());
    QCOMPARE(FAnswerer->Texts[0],
             QStringLiteral("Cannot open the sound file \"%1\": No such file or directory.").arg(Missing));
}

void TestDesktop::nameNotUtf8_data()
{
    QTest::addColumn<bool>("Dropped"); // otherwise sent as OpenUri
    QTest::newRow("OpenUri") << false;
    QTest::newRow("drop") << true;
}

void TestDesktop::nameNotUtf8()
{
    QFETCH(bool, Dropped);
    Start();
    // The byte 0xFF cannot stand in UTF-8.
    const QByteArray Folder = QFile::encodeName(FFiles.path());
    const QByteArray Path = Folder + "/n\xFFu.aud";
    QVERIFY(WriteNativeFile(Path, AudBytes(ShortFile)));
    const QString Url
        = QStringLiteral("file://") + QString::fromLatin1(Folder.toPercentEncoding("/")) + QStringLiteral("/n%FFu.aud");
    if (Dropped) {
        QMimeData Data;
        Data.setUrls({QUrl(Url)});
        QDragEnterEvent Enter(QPoint(50, 50), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Mainform, &Enter);
        QVERIFY(Enter.isAccepted());
        QDropEvent Drop(QPointF(50, 50), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Mainform, &Drop);
    } else {
        QVERIFY(FClient->Call(PlayerInterface, QStringLiteral("OpenUri"), {Url}).type() == QDBusMessage::ReplyMessage);
    }
    QTRY_VERIFY(Player()->Active());
    QVERIFY(FAnswerer->Texts.isEmpty());
    QCOMPARE(Mainform->Playback->NativeFileName(), Path);
    const QVariantMap Metadata = FClient->Get(PlayerInterface, QStringLiteral("Metadata")).toMap();
    QCOMPARE(Metadata.value(QStringLiteral("xesam:url")).toString(), Url);
}

void TestDesktop::rateZeroPauses()
{
    Start();
    QVERIFY(Mainform->LoadFile(Fixture(QStringLiteral("rate.aud"))));
    Mainform->PlayBtnClick(Mainform->PlayBtn);
    QVERIFY(FClient->Set(QStringLiteral("Rate"), 2.0));
    QCOMPARE(FClient->Get(PlayerInterface, QStringLiteral("PlaybackStatus")), QVariant(QStringLiteral("Playing")));
    QCOMPARE(FClient->Get(PlayerInterface, QStringLiteral("Rate")), QVariant(1.0));
    QVERIFY(FClient->Set(QStringLiteral("Rate"), 0.0));
    QCOMPARE(FClient->Get(PlayerInterface, QStringLiteral("PlaybackStatus")), QVariant(QStringLiteral("Paused")));
    QCOMPARE(FClient->Get(PlayerInterface, QStringLiteral("Rate")), QVariant(1.0));
    QVERIFY(Player()->Paused());
    QCOMPARE(Mainform->PlayBtnGlyph(), int(glPlay));
}

void TestDesktop::commandsActAsButtons_data()
{
    QTest::addColumn<QStringList>("Commands");
    QTest::addColumn<QString>("Status");
    QTest::addColumn<int>("Glyph");
    QTest::newRow("Play while playing") << QStringList{QStringLiteral("Play")} << QStringLiteral("Playing")
                                        << int(glPause);
    QTest::newRow("Pause") << QStringList{QStringLiteral("Pause")} << QStringLiteral("Paused") << int(glPlay);
    QTest::newRow("PlayPause") << QStringList{QStringLiteral("PlayPause")} << QStringLiteral("Paused") << int(glPlay);
    QTest::newRow("Pause then Play") << QStringList{QStringLiteral("Pause"), QStringLiteral("Play")}
                                     << QStringLiteral("Playing") << int(glPause);
    QTest::newRow("Pause twice") << QStringList{QStringLiteral("Pause"), QStringLiteral("Pause")}
                                 << QStringLiteral("Paused") << int(glPlay);
    QTest::newRow("PlayPause twice") << QStringList{QStringLiteral("PlayPause"), QStringLiteral("PlayPause")}
                                     << QStringLiteral("Playing") << int(glPause);
    QTest::newRow("Stop") << QStringList{QStringLiteral("Stop")} << QStringLiteral("Stopped") << int(glPlay);
    QTest::newRow("Stop then Play") << QStringList{QStringLiteral("Stop"), QStringLiteral("Play")}
                                    << QStringLiteral("Playing") << int(glPause);
}

void TestDesktop::commandsActAsButtons()
{
    QFETCH(QStringList, Commands);
    QFETCH(QString, Status);
    QFETCH(int, Glyph);
    // A command-line file plays and would end the program when done.
    Start({Fixture(QStringLiteral("commanded.aud"))});
    QTRY_VERIFY(Player()->Active());
    QVERIFY(EndWhenDone());

    for (const QString& Command : Commands)
        QVERIFY(FClient->Call(PlayerInterface, Command).type() == QDBusMessage::ReplyMessage);
    QCOMPARE(FClient->Get(PlayerInterface, QStringLiteral("PlaybackStatus")), QVariant(Status));
    QCOMPARE(Mainform->PlayBtnGlyph(), Glyph);
    QCOMPARE(Player()->Active(), Status != QStringLiteral("Stopped"));
    QCOMPARE(Player()->Paused(), Status == QStringLiteral("Paused"));
    QCOMPARE(Mainform->StopBtn->isEnabled(), Status != QStringLiteral("Stopped"));
    QVERIFY(!EndWhenDone()); // taken over: the end of play leaves the window open
    if (Status == QStringLiteral("Paused"))
        QVERIFY(FClient->Call(PlayerInterface, QStringLiteral("Play")).type() == QDBusMessage::ReplyMessage);
    PlayOut();
    QVERIFY(Mainform->isVisible());
    QTRY_COMPARE(FClient->Get(PlayerInterface, QStringLiteral("PlaybackStatus")), QVariant(QStringLiteral("Stopped")));
}

void TestDesktop::seekFromTheBus()
{
    Start();
    TBusClient& Client = *FClient;
    QVERIFY(Client.WatchSeeked());
    // 11025 Hz stereo: 44100 bytes a second, 83968 bytes: 1.904036 s.
    AudBuilder::TLayout Stereo = ShortFile;
    Stereo.Frequency = 11025;
    Stereo.Flags = 3;
    QVERIFY(Mainform->LoadFile(Fixture(QStringLiteral("stereo.aud"), Stereo)));
    QTRY_COMPARE(Client.ChangesOf(QStringLiteral("CanSeek")), QVariantList{true});
    const QString Track = TrackId(Client.Get(PlayerInterface, QStringLiteral("Metadata")).toMap());
    Mainform->PlayBtnClick(Mainform->PlayBtn);
    const auto Position = [&Client] { return Client.Get(PlayerInterface, QStringLiteral("Position")).toLongLong(); };
    const auto SetPosition = [&Client](const QString& Id, qlonglong Time) {
        return Client
            .Call(PlayerInterface, QStringLiteral("SetPosition"),
                  {QVariant::fromValue(QDBusObjectPath(Id)), QVariant::fromValue(Time)})
            .type();
    };

    // 1 s is sample 11025; 0.6 s sample 6615; 1.5 s sample 16537 (of 16537.5), which
    // plays at 1499954 us.
    QCOMPARE(Client.Call(PlayerInterface, QStringLiteral("Seek"), {QVariant::fromValue(qlonglong{1000000})}).type(),
             QDBusMessage::ReplyMessage);
    QTRY_COMPARE(Client.SeekedTo, QList<qlonglong>{1000000});
    QCOMPARE(Position(), 1000000);
    Client.Call(PlayerInterface, QStringLiteral("Seek"), {QVariant::fromValue(qlonglong{-400000})});
    QTRY_COMPARE(Client.SeekedTo.size(), 2);
    QCOMPARE(Client.SeekedTo.last(), 600000);
    QCOMPARE(SetPosition(Track, 1500000), QDBusMessage::ReplyMessage);
    QTRY_COMPARE(Client.SeekedTo.size(), 3);
    QCOMPARE(Client.SeekedTo.last(), 1499954);
    QCOMPARE(Position(), 1499954);
    // Another track's id, a position past the length or before the start: nothing.
    SetPosition(QStringLiteral("/org/sonorel/Track/999"), 100000);
    SetPosition(Track, 1904037);
    SetPosition(Track, -1);
    // Before the start is the start, and a move from the window is announced too.
    Client.Call(PlayerInterface, QStringLiteral("Seek"), {QVariant::fromValue(qlonglong{-5000000})});
    QTRY_COMPARE(Client.SeekedTo.size(), 4);
    QCOMPARE(Client.SeekedTo.last(), 0);
    // 0.25 s falls within sample 2756 (of 2756.25), which plays at 249977 us.
    Mainform->Playback->SeekTo(std::chrono::milliseconds(250));
    QTRY_COMPARE(Client.SeekedTo.size(), 5);
    QCOMPARE(Client.SeekedTo, (QList<qlonglong>{1000000, 600000, 1499954, 0, 249977}));
    QCOMPARE(Client.Get(PlayerInterface, QStringLiteral("PlaybackStatus")), QVariant(QStringLiteral("Playing")));

    // A file refused: nothing to move in.
    QVERIFY(!Mainform->LoadFile(Fixture(QStringLiteral("refused.aud"), {.Flags = 0, .Compression = 0})));
    QTRY_COMPARE(Client.ChangesOf(QStringLiteral("CanSeek")), (QVariantList{true, false}));
}

void TestDesktop::loopStatusIsRepeatForever()
{
    Start();
    TBusClient& Client = *FClient;
    QVERIFY(!Mainform->Repeat1->isChecked());
    QCOMPARE(Client.Get(PlayerInterface, QStringLiteral("LoopStatus")), QVariant(QStringLiteral("None")));

    // From the bus to the menu item.
    QVERIFY(Client.Set(QStringLiteral("LoopStatus"), QStringLiteral("Track")));
    QVERIFY(Mainform->Repeat1->isChecked());
    QVERIFY(Client.Set(QStringLiteral("LoopStatus"), QStringLiteral("Sideways"))); // not a status: no change
    QVERIFY(Mainform->Repeat1->isChecked());
    QVERIFY(Client.Set(QStringLiteral("LoopStatus"), QStringLiteral("None")));
    QVERIFY(!Mainform->Repeat1->isChecked());
    QVERIFY(Client.Set(QStringLiteral("LoopStatus"), QStringLiteral("Playlist"))); // one file: repeats it
    QVERIFY(Mainform->Repeat1->isChecked());
    QCOMPARE(Client.Get(PlayerInterface, QStringLiteral("LoopStatus")), QVariant(QStringLiteral("Track")));

    // From the menu item to the bus.
    Mainform->Repeat1->trigger();
    QCOMPARE(Client.Get(PlayerInterface, QStringLiteral("LoopStatus")), QVariant(QStringLiteral("None")));
    QTRY_COMPARE(Client.ChangesOf(QStringLiteral("LoopStatus")),
                 (QVariantList{QStringLiteral("Track"), QStringLiteral("None"), QStringLiteral("Track"),
                               QStringLiteral("None")}));

    // And it repeats: the next pass follows the first on the same device, and the
    // position starts again (one buffer of 32768 bytes into it: 0.743038 s).
    Mainform->Repeat1->trigger();
    QVERIFY(Mainform->LoadFile(Fixture(QStringLiteral("loop.aud"))));
    QVERIFY(Client.Call(PlayerInterface, QStringLiteral("Play")).type() == QDBusMessage::ReplyMessage);
    QTRY_VERIFY(Player()->Active());
    const int Opens = Sim()->Counts().Opens;
    for (int Index = 0; Index < ShortFileBuffers + 1; ++Index) {
        QVERIFY(Sim()->CompleteNext());
        Sim()->WaitIdle();
    }
    Settle();
    QVERIFY(Player()->Active());
    QCOMPARE(Sim()->Counts().Opens, Opens);
    QCOMPARE(Client.Get(PlayerInterface, QStringLiteral("PlaybackStatus")), QVariant(QStringLiteral("Playing")));
    QCOMPARE(Client.Get(PlayerInterface, QStringLiteral("Position")), QVariant(qlonglong{743038}));
}

void TestDesktop::secondInstanceOwnName()
{
    Start();
    QProcess Second;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("SONOREL_AUDIO"), QStringLiteral("sim"));
    Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    Second.setProcessEnvironment(Environment);
    Second.start(QStringLiteral(SONOREL_BINARY_DIR "/app/sonorel"), {});
    QVERIFY(Second.waitForStarted());
    const QString Instance = BusName + QStringLiteral(".instance") + QString::number(Second.processId());
    QTRY_VERIFY_WITH_TIMEOUT(FClient->Bus.interface()->isServiceRegistered(Instance), 20000);
    QVERIFY(FClient->Bus.interface()->isServiceRegistered(BusName)); // still this window's
    QCOMPARE(FClient->Bus.interface()->serviceOwner(BusName).value(), QDBusConnection::sessionBus().baseService());

    QVERIFY(FClient->Call(RootInterface, QStringLiteral("Quit"), {}, Instance).type() == QDBusMessage::ReplyMessage);
    QTRY_COMPARE_WITH_TIMEOUT(Second.state(), QProcess::NotRunning, 20000);
    QCOMPARE(Second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Second.exitCode(), 0);
    QVERIFY(!FClient->Bus.interface()->isServiceRegistered(Instance));
}

void TestDesktop::noSessionBusSilent()
{
    const QString Path = Fixture(QStringLiteral("nobus.aud"));
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    Environment.insert(QStringLiteral("SONOREL_AUDIO"), QStringLiteral("sim"));
    Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess Program;
    Program.setProcessEnvironment(Environment);
    Program.start(QStringLiteral(SONOREL_BINARY_DIR "/app/sonorel"), {Path});
    QVERIFY(Program.waitForFinished(30000));
    QCOMPARE(Program.exitCode(), 0); // played to its end and exited, as a command-line file does
    const QString Err = QString::fromUtf8(Program.readAllStandardError());
    QVERIFY2(!Err.contains(QStringLiteral("bus"), Qt::CaseInsensitive), qPrintable(Err));
}

void TestDesktop::dropPlays_data()
{
    QTest::addColumn<QStringList>("Names"); // dropped together; "" stands for a web address
    QTest::addColumn<bool>("PlayingBefore");
    QTest::addColumn<QString>("Played");
    QTest::newRow("one file") << QStringList{QStringLiteral("one.aud")} << false << QStringLiteral("one.aud");
    QTest::newRow("several: the first") << QStringList{QStringLiteral("first.aud"), QStringLiteral("second.aud")}
                                        << false << QStringLiteral("first.aud");
    QTest::newRow("web address first") << QStringList{QString(), QStringLiteral("local.aud")} << false
                                       << QStringLiteral("local.aud");
    QTest::newRow("while another plays") << QStringList{QStringLiteral("next.aud")} << true
                                         << QStringLiteral("next.aud");
}

void TestDesktop::dropPlays()
{
    QFETCH(QStringList, Names);
    QFETCH(bool, PlayingBefore);
    QFETCH(QString, Played);
    Start();
    if (PlayingBefore) {
        QVERIFY(Mainform->LoadFile(Fixture(QStringLiteral("before.aud"))));
        Mainform->PlayBtnClick(Mainform->PlayBtn);
        QVERIFY(Player()->Active());
    }
    Mainform->Playback->SetEndWhenDone(true);
    QList<QUrl> Urls;
    for (const QString& Name : Names)
        Urls << (Name.isEmpty() ? QUrl(QStringLiteral("https://www.example.org/sound.aud"))
                                : QUrl::fromLocalFile(Fixture(Name)));
    QMimeData Data;
    Data.setUrls(Urls);
    QDragEnterEvent Enter(QPoint(50, 50), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Mainform, &Enter);
    QVERIFY(Enter.isAccepted());
    QDropEvent Drop(QPointF(50, 50), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Mainform, &Drop);
    QVERIFY(Drop.isAccepted());

    QTRY_COMPARE(Mainform->LoadedFileName(), FFiles.filePath(Played));
    QVERIFY(Player()->Active());
    QVERIFY(!Player()->Paused());
    QCOMPARE(Mainform->PlayBtnGlyph(), int(glPause));
    QVERIFY(!EndWhenDone());
    // The device plays only the new file, under its name.
    QCOMPARE(Sim()->OpenDevices(), 1);
    QCOMPARE(Sim()->LastStreamName(), Played.toStdString());
}

void TestDesktop::dropRefused_data()
{
    QTest::addColumn<QList<QUrl>>("Urls");
    QTest::addColumn<QString>("Text");
    QTest::newRow("web address") << QList<QUrl>{QUrl(QStringLiteral("https://www.example.org/sound.aud"))} << QString();
    QTest::newRow("text") << QList<QUrl>{} << QStringLiteral("/tmp/sound.aud");
    QTest::newRow("folder") << QList<QUrl>{QUrl::fromLocalFile(QDir::tempPath())} << QString();
}

void TestDesktop::dropRefused()
{
    QFETCH(QList<QUrl>, Urls);
    QFETCH(QString, Text);
    Start();
    QMimeData Data;
    if (!Urls.isEmpty())
        Data.setUrls(Urls);
    if (!Text.isEmpty())
        Data.setText(Text);
    QDragEnterEvent Enter(QPoint(50, 50), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Mainform, &Enter);
    QVERIFY(!Enter.isAccepted());
    QDropEvent Drop(QPointF(50, 50), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Mainform, &Drop);
    QVERIFY(!Drop.isAccepted());
    Settle();
    QVERIFY(Mainform->LoadedFileName().isEmpty());
    QVERIFY(!Player()->Active());
}

void TestDesktop::severalFilesInTurn_data()
{
    QTest::addColumn<bool>("Dropped"); // otherwise named on the command line
    QTest::newRow("command line") << false;
    QTest::newRow("drop") << true;
}

void TestDesktop::severalFilesInTurn()
{
    QFETCH(bool, Dropped);
    const QString Refused = FFiles.filePath(QStringLiteral("refused in list.aud"));
    QVERIFY(WriteFile(Refused, AudBytes({.Flags = 0, .Compression = 0, .Chunks = AudBuilder::FullChunks(1)})));
    const QStringList Files{Fixture(QStringLiteral("first in list.aud")), Refused,
                            Fixture(QStringLiteral("last in list.aud"))};
    if (Dropped) {
        Start();
        QList<QUrl> Urls;
        for (const QString& File : Files)
            Urls << QUrl::fromLocalFile(File);
        QMimeData Data;
        Data.setUrls(Urls);
        QDragEnterEvent Enter(QPoint(50, 50), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Mainform, &Enter);
        QVERIFY(Enter.isAccepted());
        QDropEvent Drop(QPointF(50, 50), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Mainform, &Drop);
        QVERIFY(Drop.isAccepted());
    } else {
        Start(Files);
    }
    QTRY_VERIFY(Player()->Active());
    QCOMPARE(Mainform->LoadedFileName(), Files[0]);
    QCOMPARE(Mainform->Panels[2]->text(), QStringLiteral("1/3  first in list.aud"));
    QCOMPARE(EndWhenDone(), !Dropped);

    PlayOut();
    QCOMPARE(Mainform->LoadedFileName(), Files[2]);
    QVERIFY(Player()->Active());
    QCOMPARE(Mainform->Panels[2]->text(), QStringLiteral("3/3  last in list.aud"));
    QCOMPARE(Mainform->StatusBar1->currentMessage(), QStringLiteral("Skipped: Unknown AUD format! ") + Refused);
    QVERIFY(FAnswerer->Texts.isEmpty());
    QCOMPARE(Sim()->LastStreamName(), std::string("last in list.aud"));

    PlayOut();
    // After the last: a command-line list ends the program, a dropped one stays.
    QTRY_COMPARE(Mainform->isVisible(), Dropped);
    QVERIFY(FAnswerer->Texts.isEmpty());
}

void TestDesktop::nextAndPreviousFromTheBus()
{
    QVERIFY(QDir(FFiles.path()).mkpath(QStringLiteral("walk")));
    const QString A = Fixture(QStringLiteral("walk/a.aud"));
    const QString B = Fixture(QStringLiteral("walk/b.aud"));
    const QString C = Fixture(QStringLiteral("walk/c.aud"));
    Start({B});
    TBusClient& Client = *FClient;
    QTRY_VERIFY(Player()->Active());
    QVERIFY(EndWhenDone());
    QCOMPARE(Client.Get(PlayerInterface, QStringLiteral("CanGoNext")), QVariant(true));
    QCOMPARE(Client.Get(PlayerInterface, QStringLiteral("CanGoPrevious")), QVariant(true));
    QCOMPARE(Mainform->Panels[2]->text(), QStringLiteral("b.aud")); // nothing walked yet
    const QString FirstTrack = TrackId(Client.Get(PlayerInterface, QStringLiteral("Metadata")).toMap());

    QVERIFY(Client.Call(PlayerInterface, QStringLiteral("Next")).type() == QDBusMessage::ReplyMessage);
    QTRY_COMPARE(Mainform->LoadedFileName(), C);
    QVERIFY(!EndWhenDone()); // taken over
    QCOMPARE(Client.Get(PlayerInterface, QStringLiteral("PlaybackStatus")), QVariant(QStringLiteral("Playing")));
    QCOMPARE(Mainform->Panels[2]->text(), QStringLiteral("3/3  c.aud"));
    const QVariantMap Metadata = Client.Get(PlayerInterface, QStringLiteral("Metadata")).toMap();
    QCOMPARE(Metadata.value(QStringLiteral("xesam:title")), QVariant(QStringLiteral("c.aud")));
    QVERIFY(TrackId(Metadata) != FirstTrack);
    QCOMPARE(Client.Get(PlayerInterface, QStringLiteral("CanGoNext")), QVariant(false));
    // At the last file Next does nothing.
    QVERIFY(Client.Call(PlayerInterface, QStringLiteral("Next")).type() == QDBusMessage::ReplyMessage);
    Settle();
    QCOMPARE(Mainform->LoadedFileName(), C);

    QVERIFY(Client.Call(PlayerInterface, QStringLiteral("Previous")).type() == QDBusMessage::ReplyMessage);
    QTRY_COMPARE(Mainform->LoadedFileName(), B);
    QVERIFY(Client.Call(PlayerInterface, QStringLiteral("Previous")).type() == QDBusMessage::ReplyMessage);
    QTRY_COMPARE(Mainform->LoadedFileName(), A);
    QCOMPARE(Client.Get(PlayerInterface, QStringLiteral("CanGoPrevious")), QVariant(false));
    QTRY_COMPARE(Client.ChangesOf(QStringLiteral("CanGoPrevious")), (QVariantList{true, false}));
    QCOMPARE(Client.ChangesOf(QStringLiteral("CanGoNext")), (QVariantList{true, false, true}));
    // Each file a new track: b, c, b, a.
    QStringList Tracks;
    for (const QVariant& Change : Client.ChangesOf(QStringLiteral("Metadata")))
        Tracks << TrackId(Change.toMap());
    QCOMPARE(Tracks.size(), 4);
    QCOMPARE(QSet<QString>(Tracks.begin(), Tracks.end()).size(), 4);
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
