// The playback model alone, without a widget, on the simulated sound device
// (SONOREL_AUDIO=sim, buffers finished by hand): the states the transport passes through,
// and the end-of-play policy for each combination of Repeat, Rewind and the end when done.
#include "TestFiles.h"

#include "SilentSoundServer.h"
#include "app/AppLog.h"
#include "app/Playback.h"
#include "audio/Player.h"
#include "audio/PulseWaveBackend.h"
#include "audio/SimWaveBackend.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// 100 full chunks and a last one of 100 packed bytes: seven buffers of output.
const AudBuilder::TLayout LongFile{.Chunks = AudBuilder::FullChunks(100, 100)};
constexpr std::int32_t LongFileOutput = 100 * 2048 + 400;
constexpr int LongFileBuffers = (LongFileOutput + OutputBufferSize - 1) / OutputBufferSize;

TSimWaveBackend* Sim() { return ActiveSimWaveBackend(); }

void Settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Finishes every queued buffer, then applies what the player reported.
void PlayOut()
{
    while (Sim()->CompleteNext())
        Sim()->WaitIdle();
    Sim()->WaitIdle();
    Settle();
}

// Finishes Count queued buffers, one at a time, then applies what the player reported.
void CompleteBuffers(int Count)
{
    for (int Index = 0; Index < Count; ++Index) {
        QVERIFY(Sim()->CompleteNext());
        Sim()->WaitIdle();
    }
    Settle();
}

// The states a model announced, in order.
QList<TPlaybackState> States(const QSignalSpy& Spy)
{
    QList<TPlaybackState> Seen;
    for (const QList<QVariant>& Arguments : Spy)
        Seen << Arguments.at(0).value<TPlaybackState>();
    return Seen;
}

} // namespace

class TestPlayback : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // Each command moves the state as the window's buttons do, each change is announced
    // once, and a command that its button would not allow changes nothing.
    void transportStates();
    // What happens when a pass has played to its end, for each combination of the
    // options, the end when done and a pass with no sound.
    void endOfPlay_data();
    void endOfPlay();
    // Repeat ticked after the last buffer went to the device: the playback ends, and
    // the end starts it again; a device that then refuses ends it quietly.
    void repeatTickedTooLate_data();
    void repeatTickedTooLate();
    // A read error that cuts the sound short is reported once; the sound is neither
    // repeated nor does it end the program under the message.
    void readErrorEndsQuietly();
    // The log is off until a rule turns it on; then it records the load and the states.
    void logOnlyWhenAsked();
    // A sound server that never answers holds nothing up; its failure is reported later.
    void silentServerReportedLater();

private:
    QString Fixture(const QString& Name, const QByteArray& Bytes);

    QTemporaryDir FFiles;
    std::unique_ptr<TPlayback> FPlayback;
};

void TestPlayback::initTestCase()
{
    QVERIFY(FFiles.isValid());
    QVERIFY2(Sim() != nullptr, "run with SONOREL_AUDIO=sim");
    qRegisterMetaType<TPlaybackState>();
}

void TestPlayback::init()
{
    Sim()->SetManual();
    Sim()->ResetCounts();
    FPlayback = std::make_unique<TPlayback>();
    FPlayback->CreatePlayer();
}

void TestPlayback::cleanup()
{
    FPlayback.reset();
    QCOMPARE(Sim()->OpenDevices(), 0);
}

QString TestPlayback::Fixture(const QString& Name, const QByteArray& Bytes)
{
    const QString Path = FFiles.filePath(Name);
    if (!WriteFile(Path, Bytes))
        QTest::qFail(qPrintable(QStringLiteral("cannot write ") + Path), __FILE__, __LINE__);
    return Path;
}

void TestPlayback::transportStates()
{
    using enum TPlaybackState;
    TPlayback& Model = *FPlayback;
    QSignalSpy Spy(&Model, &TPlayback::StateChanged);
    // Nothing to play: no command does anything.
    Model.Play();
    Model.PlayPause();
    Model.Stop();
    QCOMPARE(Model.State(), NoFile);
    QCOMPARE(Sim()->Counts().Opens, 0);

    QVERIFY(Model.Load(QFile::encodeName(Fixture(QStringLiteral("long.aud"), AudBytes(LongFile)))));
    Model.Stop();  // nothing to stop
    Model.Pause(); // nothing to pause
    Model.Play();
    Model.Play(); // already playing
    Model.PlayPause();
    Model.Pause(); // already paused
    Model.Play();
    Model.Pause();
    Model.PlayPause();
    Model.Stop();
    Model.PlayPause();
    PlayOut();
    Model.Stop(); // an ended sound is rewound
    QCOMPARE(
        States(Spy),
        (QList<TPlaybackState>{Loaded, Playing, Paused, Playing, Paused, Playing, Loaded, Playing, Ended, Loaded}));
    QCOMPARE(Sim()->Counts().Opens, 2);

    // A file refused: nothing to play again, and Play stays a no-op.
    Spy.clear();
    QSignalSpy Errors(&Model, &TPlayback::ErrorOccurred);
    const QString Refused = Fixture(QStringLiteral("refused.aud"),
                                    AudBytes({.Flags = 0, .Compression = 0, .Chunks = AudBuilder::FullChunks(1)}));
    QVERIFY(!Model.Load(QFile::encodeName(Refused)));
    Model.Play();
    QCOMPARE(States(Spy), QList<TPlaybackState>{NoFile});
    QCOMPARE(Errors.size(), 1);
    QCOMPARE(Errors.at(0).at(0).toString(), QStringLiteral("Unknown AUD format!\n") + Refused);
    QCOMPARE(Sim()->Counts().Opens, 2);
}

void TestPlayback::endOfPlay_data()
{
    using enum TPlaybackState;
    QTest::addColumn<bool>("Silent"); // a header and no chunks: a pass with nothing to hear
    QTest::addColumn<bool>("Repeat");
    QTest::addColumn<bool>("Rewind");
    QTest::addColumn<bool>("EndWhenDone");
    QTest::addColumn<TPlaybackState>("State");  // after the pass
    QTest::addColumn<bool>("Done");             // the program is asked to end
    QTest::addColumn<bool>("StillEndWhenDone"); // afterwards
    QTest::addColumn<int>("Position");          // bytes, afterwards
    const int End = LongFileOutput;
    const int NextPass = OutputBufferSize; // the next pass's first buffer has played
    QTest::newRow("no options: stays at the end") << false << false << false << false << Ended << false << false << End;
    QTest::newRow("rewind") << false << false << true << false << Ended << false << false << 0;
    QTest::newRow("repeat: the next pass follows in the same playback")
        << false << true << false << false << Playing << false << false << NextPass;
    QTest::newRow("repeat and rewind: nothing ends, nothing is rewound")
        << false << true << true << false << Playing << false << false << NextPass;
    QTest::newRow("end when done") << false << false << false << true << Ended << true << true << End;
    QTest::newRow("end when done, before any rewind") << false << false << true << true << Ended << true << true << End;
    QTest::newRow("a repeat outweighs the end when done")
        << false << true << false << true << Playing << false << false << NextPass;
    QTest::newRow("silent pass: not repeated") << true << true << false << false << Ended << false << false << 0;
    QTest::newRow("silent pass with the end when done: ends")
        << true << true << false << true << Ended << true << true << 0;
}

void TestPlayback::endOfPlay()
{
    QFETCH(bool, Silent);
    QFETCH(bool, Repeat);
    QFETCH(bool, Rewind);
    QFETCH(bool, EndWhenDone);
    QFETCH(TPlaybackState, State);
    QFETCH(bool, Done);
    QFETCH(bool, StillEndWhenDone);
    QFETCH(int, Position);
    TPlayback& Model = *FPlayback;
    const QByteArray Bytes = Silent ? AudBytes({.OutputSize = 44100}) : AudBytes(LongFile);
    QVERIFY(Model.Load(QFile::encodeName(Fixture(QStringLiteral("end.aud"), Bytes))));
    Model.SetRepeat(Repeat);
    Model.SetRewind(Rewind);
    Model.SetEndWhenDone(EndWhenDone);
    Model.Play();
    QCOMPARE(Model.State(), TPlaybackState::Playing);
    QSignalSpy DoneSpy(&Model, &TPlayback::Done);
    QSignalSpy Errors(&Model, &TPlayback::ErrorOccurred);

    // A repeating sound never ends: one pass and the next one's first buffer.
    if (Repeat && !Silent)
        CompleteBuffers(LongFileBuffers + 1);
    else
        PlayOut();
    QCOMPARE(Model.State(), State);
    QCOMPARE(DoneSpy.size(), Done ? 1 : 0);
    QCOMPARE(Model.EndWhenDone(), StillEndWhenDone);
    QCOMPARE(Model.Position().Bytes, Position);
    QCOMPARE(Errors.size(), 0);
    // The device is opened once: a repeat follows in the same stream.
    QCOMPARE(Sim()->Counts().Opens, 1);
    QCOMPARE(Sim()->OpenDevices(), State == TPlaybackState::Playing ? 1 : 0);
}

void TestPlayback::repeatTickedTooLate_data()
{
    QTest::addColumn<bool>("Refused"); // the device refuses to open again
    QTest::newRow("starts again") << false;
    QTest::newRow("device refuses: ends quietly") << true;
}

void TestPlayback::repeatTickedTooLate()
{
    QFETCH(bool, Refused);
    TPlayback& Model = *FPlayback;
    QVERIFY(Model.Load(QFile::encodeName(Fixture(QStringLiteral("late.aud"), AudBytes(LongFile)))));
    Model.Play();
    // The last buffer has gone to the device: the playback ends as planned.
    CompleteBuffers(LongFileBuffers - OutputBufferCount);
    Model.SetRepeat(true);
    if (Refused)
        Sim()->FailNextOpen();
    QSignalSpy Errors(&Model, &TPlayback::ErrorOccurred);
    CompleteBuffers(OutputBufferCount);
    QCOMPARE(Model.State(), Refused ? TPlaybackState::Ended : TPlaybackState::Playing);
    QCOMPARE(Sim()->Counts().Opens, Refused ? 1 : 2);
    QCOMPARE(Errors.size(), 0);
}

void TestPlayback::readErrorEndsQuietly()
{
    TPlayback& Model = *FPlayback;
    QVERIFY(Model.Load(QFile::encodeName(Fixture(QStringLiteral("long.aud"), AudBytes(LongFile)))));
    Model.SetRepeat(true);
    Model.SetEndWhenDone(true);
    Model.Play();
    QSignalSpy DoneSpy(&Model, &TPlayback::Done);
    QSignalSpy Errors(&Model, &TPlayback::ErrorOccurred);
    // The file goes away under the player: the next refill cannot read.
    Model.File().Close();
    PlayOut();
    QCOMPARE(Errors.size(), 1);
    QVERIFY(!Errors.at(0).at(0).toString().isEmpty());
    QCOMPARE(DoneSpy.size(), 0);
    QVERIFY(!Model.EndWhenDone());
    QCOMPARE(Model.State(), TPlaybackState::Ended);
    QCOMPARE(Sim()->OpenDevices(), 0);
}

namespace {

QStringList Logged;

void KeepMessage(QtMsgType /*Type*/, const QMessageLogContext& Context, const QString& Text)
{
    Logged << QString::fromLatin1(Context.category) + QStringLiteral(": ") + Text;
}

} // namespace

void TestPlayback::logOnlyWhenAsked()
{
    QVERIFY(!AppLog().isInfoEnabled());
    QVERIFY(!AppLog().isWarningEnabled());
    const QString Path = Fixture(QStringLiteral("logged.aud"), AudBytes(LongFile));
    Logged.clear();
    const QtMessageHandler Previous = qInstallMessageHandler(KeepMessage);
    FPlayback->Load(QFile::encodeName(Path));
    QLoggingCategory::setFilterRules(QStringLiteral("sonorel.app=true"));
    FPlayback->Load(QFile::encodeName(Path));
    FPlayback->Play();
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(Previous);
    QCOMPARE(Logged,
             (QStringList{
                 QStringLiteral("sonorel.app: state: no file"),
                 QStringLiteral("sonorel.app: loaded ") + Path + QStringLiteral(" 22050 Hz 1 channel(s), 4653061 us"),
                 QStringLiteral("sonorel.app: state: loaded"), QStringLiteral("sonorel.app: state: playing")}));
}

QTEST_GUILESS_MAIN(TestPlayback)
#include "tst_playback.moc"

// On the real device, with a server that takes the connection and never answers: Play
// returns at once and the window's events go on all through the device's 5 s wait; the
// failure is then reported once, with its reason beneath, and the sound is back at its
// start; a second Play does the same. A Stop during the wait ends it at once, and nothing
// is reported for it afterwards.
void TestPlayback::silentServerReportedLater()
{
    using enum TPlaybackState;
    const TSilentSoundServer Silent;
    QVERIFY(Silent.Listening());
    InstallWaveBackend(std::make_shared<TPulseWaveBackend>());
    // Back to the simulated device for the cases that follow, the player stopped first.
    const auto Restore = qScopeGuard([this] {
        FPlayback->Stop();
        InstallWaveBackend(nullptr);
    });
    TPlayback& Model = *FPlayback;
    QVERIFY(Model.Load(QFile::encodeName(Fixture(QStringLiteral("long.aud"), AudBytes(LongFile)))));
    QSignalSpy Errors(&Model, &TPlayback::ErrorOccurred);
    constexpr qint64 Timeout = 5000; // the device's wait for an answer, in ms
    // The longest time the window's event loop went without running a timer of 20 ms.
    QElapsedTimer Clock;
    qint64 LastTick = 0;
    qint64 LongestGap = 0;
    QTimer Tick;
    Tick.setInterval(20);
    connect(&Tick, &QTimer::timeout, this, [&] {
        LongestGap = std::max(LongestGap, Clock.elapsed() - LastTick);
        LastTick = Clock.elapsed();
    });
    for (int Round = 1; Round <= 2; ++Round) {
        LastTick = LongestGap = 0;
        Clock.start();
        Tick.start();
        Model.Play();
        QVERIFY(Clock.elapsed() < Timeout);
        QCOMPARE(Model.State(), Playing);
        QVERIFY(Errors.wait(4 * Timeout));
        Tick.stop();
        QVERIFY(Clock.elapsed() >= Timeout - 100);
        QVERIFY2(LongestGap < Timeout / 2,
                 qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(LongestGap)));
        QTest::qWait(200);
        QCOMPARE(Errors.size(), Round);
        QCOMPARE(Errors.last().at(0).toString(),
                 QStringLiteral("Error opening output wave device!\nno sound server answered"));
        QCOMPARE(Model.State(), Loaded);
        QCOMPARE(Model.Position().Bytes, 0);
    }

    Model.Play();
    QCOMPARE(Model.State(), Playing);
    Clock.start();
    Model.Stop();
    QVERIFY(Clock.elapsed() < Timeout);
    QCOMPARE(Model.State(), Loaded);
    QTest::qWait(Timeout + 500); // past the moment the stopped device would have given up
    QCOMPARE(Errors.size(), 2);
    QCOMPARE(Silent.Accepted(), 3);
}
