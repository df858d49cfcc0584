// The playback model alone, without a widget, on the simulated sound device
// (SONOREL_AUDIO=sim, buffers finished by hand): the states the transport passes through,
// and the end-of-play policy for each combination of Repeat, Rewind and the end when done,
// also in a list of files and in a walk through a folder.
#include "TestFiles.h"
#include "WavBuilder.h"

#include "SilentSoundServer.h"
#include "app/AppLog.h"
#include "app/Playback.h"
#include "audio/Player.h"
#include "audio/PulseWaveBackend.h"
#include "audio/SimWaveBackend.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <limits>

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

// The bytes the device was given, in order, since the recording was last taken.
QByteArray Played()
{
    QByteArray Bytes;
    for (const TSimWaveBackend::TWrite& Write : Sim()->TakeWrites())
        Bytes.append(reinterpret_cast<const char*>(Write.Bytes.data()), static_cast<qsizetype>(Write.Bytes.size()));
    return Bytes;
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
    // A move within the sound, from each state: the position follows at once, the state
    // stays, and what plays next is the whole sound from the sample at the new place on.
    void moveWithin_data();
    void moveWithin();
    // A move to or past the end ends the pass as the sound's own end does, for each
    // option; without a pass under way it only puts the sound at its end.
    void moveToTheEnd_data();
    void moveToTheEnd();
    // With Repeat, the pass after a move starts from the first sample, and its positions
    // count from there, also when the moved pass was shorter than one buffer.
    void repeatAfterAMove_data();
    void repeatAfterAMove();
    // The position now, while playing, is where the device has played to between the
    // player's reports, at the file's rate, after a move, across a repeat's seam and at
    // the end; paused, it is the position reported.
    void positionNow_data();
    void positionNow();

    // A WAV file under an AUD name plays at its own rate and channels, its length and
    // position counted at its own byte rate; one that does not play is refused with its
    // reason, and anything else that is no AUD file stays an unknown format.
    void wavFiles_data();
    void wavFiles();
    // Files given together play in turn, a file that does not load is passed with its
    // reason and no box; the options act after the last, and Repeat repeats the file
    // that plays.
    void listEndOfPlay_data();
    void listEndOfPlay();
    // None of the files given loads: one message, nothing to play.
    void listNothingPlayable();
    // A read error cuts a file of a list short: it is passed as a file that does not
    // load, and the next one plays; at the last file it is a box as for a single file.
    void listReadErrorPassed();
    // A single file ends as it always has; next and previous walk its folder, passing a
    // file that does not load; once walked, the end moves on; a walk that finds nothing
    // to play opens the file it started from again.
    void folderWalk();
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
    qRegisterMetaType<TSoundTime>();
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

void TestPlayback::wavFiles_data()
{
    using WavBuilder::Build;
    using WavBuilder::Format;
    QTest::addColumn<QByteArray>("Contents");
    QTest::addColumn<int>("Rate");
    QTest::addColumn<int>("Channels");
    QTest::addColumn<int>("LengthBytes");
    QTest::addColumn<qint64>("LengthMicroseconds");
    QTest::addColumn<QString>("Error"); // %1: the file's name
    // 22050 frames of two 8-bit samples at 11025 Hz: 44100 bytes, two seconds.
    QTest::newRow("8-bit stereo") << QByteArray::fromStdString(
        Build({Format(2, 11025, 8), {"data", std::string(44100, '\x90')}}))
                                  << 11025 << 2 << 44100 << qint64(2000000) << QString();
    // 12000 16-bit samples at 8000 Hz: 1.5 seconds.
    QTest::newRow("16-bit mono") << QByteArray::fromStdString(
        Build({Format(1, 8000, 16), {"data", std::string(24000, '\x01')}}))
                                 << 8000 << 1 << 24000 << qint64(1500000) << QString();
    // Cut short: 0.25 s of the 10 s the data chunk declares.
    QTest::newRow("data past the end") << QByteArray::fromStdString(
        Build({Format(2, 44100, 16), {"data", std::string(44100, '\x01'), 1764000}}))
                                       << 44100 << 2 << 44100 << qint64(250000) << QString();
    QTest::newRow("IMA ADPCM WAV") << QByteArray::fromStdString(
        Build({Format(1, 22050, 4, 0x11), {"data", std::string(512, '\x01')}}))
                                   << 0 << 0 << 0 << qint64(0)
                                   << QStringLiteral(
                                          "Cannot play the WAV file \"%1\": its sound is coded as IMA ADPCM; "
                                          "only 8-bit and 16-bit PCM play.");
    QTest::newRow("RIFF, not WAVE") << QByteArray::fromStdString(
        Build({Format(1, 22050, 16), {"data", std::string(512, '\x01')}}, "AVI "))
                                    << 0 << 0 << 0 << qint64(0) << QStringLiteral("Unknown AUD format!\n%1");
}

void TestPlayback::wavFiles()
{
    QFETCH(QByteArray, Contents);
    QFETCH(int, Rate);
    QFETCH(int, Channels);
    QFETCH(int, LengthBytes);
    QFETCH(qint64, LengthMicroseconds);
    QFETCH(QString, Error);
    TPlayback& Model = *FPlayback;
    QSignalSpy Errors(&Model, &TPlayback::ErrorOccurred);
    const QString Path = Fixture(QStringLiteral("sound.aud"), Contents);
    if (!Error.isEmpty()) {
        QVERIFY(!Model.Load(QFile::encodeName(Path)));
        QCOMPARE(Model.State(), TPlaybackState::NoFile);
        QCOMPARE(Errors.size(), 1);
        QCOMPARE(Errors.at(0).at(0).toString(), Error.arg(Path));
        return;
    }
    QVERIFY(Model.Load(QFile::encodeName(Path)));
    QCOMPARE(Model.Length().Bytes, LengthBytes);
    QCOMPARE(Model.Length().Time.count(), LengthMicroseconds);
    Model.Play();
    QCOMPARE(Sim()->LastFormat().nSamplesPerSec, DWORD(Rate));
    QCOMPARE(Sim()->LastFormat().nChannels, WORD(Channels));
    QCOMPARE(Sim()->LastFormat().wBitsPerSample, WORD(16));
    PlayOut();
    QCOMPARE(Model.State(), TPlaybackState::Ended);
    // The whole sound was heard: the last position is the end, in bytes and in time.
    QCOMPARE(Model.Position().Bytes, LengthBytes);
    QCOMPARE(Model.Position().Time.count(), LengthMicroseconds);
    QCOMPARE(Errors.size(), 0);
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

void TestPlayback::moveWithin_data()
{
    using enum TPlaybackState;
    QTest::addColumn<TPlaybackState>("From");
    QTest::addColumn<int>("Frequency");
    QTest::addColumn<bool>("Stereo");
    QTest::addColumn<int>("Milliseconds"); // the move: to this time, or by it
    QTest::addColumn<bool>("By");          // by the time, from the position shown
    QTest::addColumn<int>("Bytes");        // the new position in the file's terms
    QTest::addColumn<int>("PlayedOutput"); // 16-bit output played before the move (By)
    // 22050 Hz mono: 44100 bytes a second.
    QTest::newRow("loaded, to 2 s") << Loaded << 22050 << false << 2000 << false << 88200 << 0;
    QTest::newRow("playing, to 2 s") << Playing << 22050 << false << 2000 << false << 88200 << 0;
    QTest::newRow("paused, to 2 s") << Paused << 22050 << false << 2000 << false << 88200 << 0;
    QTest::newRow("ended, to 2 s") << Ended << 22050 << false << 2000 << false << 88200 << 0;
    // One buffer played: 32768 bytes, shown as 743038 us; 1 s on is 1743038 us, which
    // falls within sample 38433 (of 38433.99).
    QTest::newRow("playing, 1 s on") << Playing << 22050 << false << 1000 << true << 76866 << 32768;
    QTest::newRow("before the start is the start") << Paused << 22050 << false << -5000 << true << 0 << 32768;
    QTest::newRow("loaded, to before the start") << Loaded << 22050 << false << -1 << false << 0 << 0;
    // 11025 Hz stereo: 1.5 s is sample 16537 (of 16537.5), 4 bytes a frame.
    QTest::newRow("stereo 11025 Hz, whole frames") << Playing << 11025 << true << 1500 << false << 66148 << 0;
}

void TestPlayback::moveWithin()
{
    QFETCH(TPlaybackState, From);
    QFETCH(int, Frequency);
    QFETCH(bool, Stereo);
    QFETCH(int, Milliseconds);
    QFETCH(bool, By);
    QFETCH(int, Bytes);
    QFETCH(int, PlayedOutput);
    TPlayback& Model = *FPlayback;
    AudBuilder::TLayout Layout = LongFile;
    Layout.Frequency = static_cast<std::uint16_t>(Frequency);
    Layout.Flags = Stereo ? 3 : 2;
    QVERIFY(Model.Load(QFile::encodeName(Fixture(QStringLiteral("move.aud"), AudBytes(Layout)))));
    // The whole sound as it plays from the start: what follows a move is cut from it.
    Sim()->SetRecording(true);
    Sim()->ClearWrites();
    Model.Play();
    PlayOut();
    const QByteArray Whole = Played();
    QCOMPARE(Whole.size(), LongFileOutput);
    Model.Stop();

    if (From != TPlaybackState::Loaded)
        Model.Play();
    if (From == TPlaybackState::Ended)
        PlayOut();
    if (From == TPlaybackState::Playing || From == TPlaybackState::Paused)
        CompleteBuffers(1);
    if (From == TPlaybackState::Paused)
        Model.Pause();
    QCOMPARE(Model.State(), From);
    if (PlayedOutput != 0)
        QCOMPARE(Model.Position().Bytes, PlayedOutput);
    Sim()->ClearWrites();
    const int OpensBefore = Sim()->Counts().Opens;
    QSignalSpy Positions(&Model, &TPlayback::PositionChanged);
    QSignalSpy Moves(&Model, &TPlayback::Moved);
    const std::chrono::microseconds Time = std::chrono::milliseconds(Milliseconds);
    if (By)
        Model.SeekBy(Time);
    else
        Model.SeekTo(Time);

    // Shown at once, before any buffer has played at the new place.
    QCOMPARE(Model.State(), From);
    QCOMPARE(Model.Position().Bytes, Bytes);
    QCOMPARE(Positions.size(), 1);
    QCOMPARE(Positions.at(0).at(0).value<TSoundTime>().Bytes, Bytes);
    QCOMPARE(Moves.size(), 1);
    QCOMPARE(Moves.at(0).at(0).value<TSoundTime>().Bytes, Bytes);
    if (From == TPlaybackState::Paused) {
        // Paused stays silent: nothing is written until Play.
        QCOMPARE(Played().size(), 0);
        QCOMPARE(Sim()->Counts().Opens, OpensBefore);
    }
    if (From != TPlaybackState::Playing)
        Model.Play();
    QCOMPARE(Model.State(), TPlaybackState::Playing);
    // The first buffer at the new place (it may be short): counted from there.
    CompleteBuffers(1);
    QVERIFY2(Model.Position().Bytes > Bytes && Model.Position().Bytes <= Bytes + OutputBufferSize,
             qPrintable(QString::number(Model.Position().Bytes)));
    PlayOut();
    const QByteArray After = Played();
    QCOMPARE(After.size(), LongFileOutput - Bytes);
    QVERIFY2(After == Whole.mid(Bytes), "the sound after the move is not the whole sound from the new place on");
    QCOMPARE(Model.Position().Bytes, LongFileOutput);
    QCOMPARE(Model.State(), TPlaybackState::Ended);
}

void TestPlayback::moveToTheEnd_data()
{
    using enum TPlaybackState;
    QTest::addColumn<TPlaybackState>("From");
    QTest::addColumn<bool>("Repeat");
    QTest::addColumn<bool>("Rewind");
    QTest::addColumn<bool>("EndWhenDone");
    QTest::addColumn<bool>("Past"); // far past the end, else to the length shown
    QTest::addColumn<TPlaybackState>("State");
    QTest::addColumn<bool>("Done");
    QTest::addColumn<int>("Position");
    const int End = LongFileOutput;
    QTest::newRow("playing: stays at the end") << Playing << false << false << false << false << Ended << false << End;
    QTest::newRow("playing, far past the end") << Playing << false << false << false << true << Ended << false << End;
    QTest::newRow("playing, rewind") << Playing << false << true << false << false << Ended << false << 0;
    QTest::newRow("playing, repeat: the next pass")
        << Playing << true << false << false << false << Playing << false << 0;
    QTest::newRow("playing, end when done") << Playing << false << true << true << false << Ended << true << End;
    QTest::newRow("paused, repeat: paused at the start")
        << Paused << true << false << false << true << Paused << false << 0;
    QTest::newRow("paused, end when done") << Paused << false << false << true << false << Ended << true << End;
    QTest::newRow("loaded: at its end, nothing ends")
        << Loaded << true << false << true << false << Ended << false << End;
    QTest::newRow("loaded, rewind") << Loaded << false << true << false << true << Ended << false << 0;
}

void TestPlayback::moveToTheEnd()
{
    QFETCH(TPlaybackState, From);
    QFETCH(bool, Repeat);
    QFETCH(bool, Rewind);
    QFETCH(bool, EndWhenDone);
    QFETCH(bool, Past);
    QFETCH(TPlaybackState, State);
    QFETCH(bool, Done);
    QFETCH(int, Position);
    TPlayback& Model = *FPlayback;
    QVERIFY(Model.Load(QFile::encodeName(Fixture(QStringLiteral("end.aud"), AudBytes(LongFile)))));
    Model.SetRepeat(Repeat);
    Model.SetRewind(Rewind);
    Model.SetEndWhenDone(EndWhenDone);
    if (From != TPlaybackState::Loaded) {
        Model.Play();
        CompleteBuffers(1);
    }
    if (From == TPlaybackState::Paused)
        Model.Pause();
    Sim()->SetRecording(true);
    Sim()->ClearWrites();
    QSignalSpy DoneSpy(&Model, &TPlayback::Done);
    QSignalSpy Moves(&Model, &TPlayback::Moved);
    if (Past)
        Model.SeekBy(std::chrono::microseconds(std::numeric_limits<std::int64_t>::max()));
    else
        Model.SeekTo(Model.Length().Time);
    Settle();
    QCOMPARE(Model.State(), State);
    QCOMPARE(DoneSpy.size(), Done ? 1 : 0);
    QCOMPARE(Model.Position().Bytes, Position);
    QCOMPARE(Moves.size(), 1);
    QCOMPARE(Moves.at(0).at(0).value<TSoundTime>().Bytes, Position);
    // Nothing of the pass that was ended plays on; a repeat starts from the first sample.
    QCOMPARE(Sim()->OpenDevices(), State == TPlaybackState::Playing ? 1 : 0);
    if (State == TPlaybackState::Paused)
        Model.Play();
    if (Repeat && From != TPlaybackState::Loaded) {
        const QByteArray Next = Played();
        QCOMPARE(Next.size(), OutputBufferCount * OutputBufferSize);
        Model.Stop();
        Model.SetRepeat(false);
        Model.Play();
        QCOMPARE(Played(), Next); // the same as a start from the top
    } else {
        QCOMPARE(Played().size(), 0);
    }
}

void TestPlayback::repeatAfterAMove_data()
{
    QTest::addColumn<int>("Milliseconds"); // the move, in a sound of 4.653 s
    QTest::addColumn<int>("Heard");        // the position after the next pass's first buffer
    // 4.0 s is 176400 bytes: 28800 to go, less than one buffer.
    QTest::newRow("short pass after the move") << 4000 << OutputBufferSize;
    QTest::newRow("longer pass after the move") << 1000 << OutputBufferSize;
}

void TestPlayback::repeatAfterAMove()
{
    QFETCH(int, Milliseconds);
    QFETCH(int, Heard);
    TPlayback& Model = *FPlayback;
    QVERIFY(Model.Load(QFile::encodeName(Fixture(QStringLiteral("repeat.aud"), AudBytes(LongFile)))));
    Model.SetRepeat(true);
    Model.Play();
    Model.SeekTo(std::chrono::milliseconds(Milliseconds));
    // The moved pass plays out, buffer by buffer, to the sound's end.
    for (int Buffer = 0; Buffer < LongFileBuffers && Model.Position().Bytes != LongFileOutput; ++Buffer)
        CompleteBuffers(1);
    QCOMPARE(Model.Position().Bytes, LongFileOutput);
    CompleteBuffers(1);
    QCOMPARE(Model.Position().Bytes, Heard);
    QCOMPARE(Model.State(), TPlaybackState::Playing);
}

namespace {

QString Title(const TPlayback& Model) { return Model.FileTitle(); }

// A header Load refuses.
QByteArray RefusedBytes() { return AudBytes({.Flags = 0, .Compression = 0, .Chunks = AudBuilder::FullChunks(1)}); }

} // namespace

void TestPlayback::positionNow_data()
{
    QTest::addColumn<int>("Frequency");
    QTest::addColumn<bool>("Stereo");
    QTest::addColumn<bool>("Repeat");
    QTest::addColumn<int>("MoveTo");     // ms, while playing; -1 for none
    QTest::addColumn<int>("Reported");   // buffers finished and reported
    QTest::addColumn<int>("Ahead");      // bytes the device has played beyond those
    QTest::addColumn<bool>("Paused");    // paused afterwards
    QTest::addColumn<int>("PausedMoveTo"); // ms, while paused; -1 for none
    QTest::addColumn<qint64>("Expected"); // us
    // 22050 Hz mono and 11025 Hz stereo: 44100 bytes a second; 44100 Hz stereo: 176400.
    QTest::newRow("22050 Hz mono, half a second") << 22050 << false << false << -1 << 0 << 22050 << false << -1
                                                  << qint64{500000};
    QTest::newRow("11025 Hz stereo, half a second") << 11025 << true << false << -1 << 0 << 22050 << false << -1
                                                    << qint64{500000};
    QTest::newRow("44100 Hz stereo, half a second") << 44100 << true << false << -1 << 0 << 88200 << false << -1
                                                    << qint64{500000};
    // 32768 + 1000 bytes.
    QTest::newRow("after a report") << 22050 << false << false << -1 << 1 << 1000 << false << -1 << qint64{765714};
    // 88200 + 22050 bytes.
    QTest::newRow("after a move to 2 s") << 22050 << false << false << 2000 << 0 << 22050 << false << -1
                                         << qint64{2500000};
    // Five buffers reported, the sixth and the pass's last one (8592 bytes) played, and
    // 1000 bytes of the next pass before its report.
    QTest::newRow("into the next pass") << 22050 << false << true << -1 << 5 << 32768 + 8592 + 1000 << false << -1
                                        << qint64{22675};
    // Beyond what was written: the end, 205200 bytes.
    QTest::newRow("at the end") << 22050 << false << false << -1 << 5 << 100000 << false << -1 << qint64{4653061};
    // Paused: where the sound stopped, 32768 + 1000 bytes; paused after a move (the
    // player stopped), the move's place.
    QTest::newRow("paused") << 22050 << false << false << -1 << 1 << 1000 << true << -1 << qint64{765714};
    QTest::newRow("paused, then moved to 2 s") << 22050 << false << false << -1 << 1 << 1000 << true << 2000
                                               << qint64{2000000};
}

void TestPlayback::positionNow()
{
    QFETCH(int, Frequency);
    QFETCH(bool, Stereo);
    QFETCH(bool, Repeat);
    QFETCH(int, MoveTo);
    QFETCH(int, Reported);
    QFETCH(int, Ahead);
    QFETCH(bool, Paused);
    QFETCH(int, PausedMoveTo);
    QFETCH(qint64, Expected);
    TPlayback& Model = *FPlayback;
    AudBuilder::TLayout Layout = LongFile;
    Layout.Frequency = static_cast<std::uint16_t>(Frequency);
    Layout.Flags = Stereo ? 3 : 2;
    QVERIFY(Model.Load(QFile::encodeName(Fixture(QStringLiteral("now.aud"), AudBytes(Layout)))));
    Model.SetRepeat(Repeat);
    QCOMPARE(Model.PositionNow().Time.count(), 0);
    Model.Play();
    if (MoveTo >= 0)
        Model.SeekTo(std::chrono::milliseconds(MoveTo));
    CompleteBuffers(Reported);
    const TSoundTime Reports = Model.Position();
    QVERIFY(Sim()->PlayAhead(static_cast<std::uint64_t>(Ahead)));
    if (Paused)
        Model.Pause();
    if (PausedMoveTo >= 0)
        Model.SeekTo(std::chrono::milliseconds(PausedMoveTo));
    QCOMPARE(Model.PositionNow().Time.count(), Expected);
    // Only the reports (and moves) move the position the window shows.
    if (PausedMoveTo < 0)
        QCOMPARE(Model.Position().Bytes, Reports.Bytes);
}

void TestPlayback::listEndOfPlay_data()
{
    QTest::addColumn<bool>("Repeat");
    QTest::addColumn<bool>("Rewind");
    QTest::addColumn<bool>("EndWhenDone");
    QTest::addColumn<int>("Position"); // bytes, after the last file's end
    QTest::newRow("no options: the last stays at its end") << false << false << false << LongFileOutput;
    QTest::newRow("rewind after the last only") << false << true << false << 0;
    QTest::newRow("end when done after the last only") << false << false << true << LongFileOutput;
    QTest::newRow("repeat: the first file repeats") << true << false << true << OutputBufferSize;
}

void TestPlayback::listEndOfPlay()
{
    QFETCH(bool, Repeat);
    QFETCH(bool, Rewind);
    QFETCH(bool, EndWhenDone);
    QFETCH(int, Position);
    TPlayback& Model = *FPlayback;
    const QString Refused = Fixture(QStringLiteral("refused.aud"), RefusedBytes());
    const QByteArrayList Files{QFile::encodeName(Fixture(QStringLiteral("one.aud"), AudBytes(LongFile))),
                               QFile::encodeName(Refused),
                               QFile::encodeName(Fixture(QStringLiteral("two.aud"), AudBytes(LongFile)))};
    Model.SetRepeat(Repeat);
    Model.SetRewind(Rewind);
    Model.SetEndWhenDone(EndWhenDone);
    QSignalSpy DoneSpy(&Model, &TPlayback::Done);
    QSignalSpy Errors(&Model, &TPlayback::ErrorOccurred);
    QSignalSpy Passed(&Model, &TPlayback::FilePassed);
    QVERIFY(Model.LoadList(Files));
    QCOMPARE(Title(Model), QStringLiteral("one.aud"));
    QVERIFY(Model.CanGoNext());
    QVERIFY(!Model.CanGoPrevious());
    QCOMPARE(Model.Place().Number, 1);
    QCOMPARE(Model.Place().Count, 3);
    Model.Play();

    if (Repeat) {
        // One pass and the next one's first buffer: still the first file, same stream.
        CompleteBuffers(LongFileBuffers + 1);
        QCOMPARE(Title(Model), QStringLiteral("one.aud"));
        QCOMPARE(Model.State(), TPlaybackState::Playing);
        QCOMPARE(Model.Position().Bytes, Position);
        QCOMPARE(Sim()->Counts().Opens, 1);
        QCOMPARE(Passed.size(), 0);
        QCOMPARE(DoneSpy.size(), 0);
        return;
    }
    PlayOut(); // the first file's end: the refused one is passed, the third plays
    QCOMPARE(Title(Model), QStringLiteral("two.aud"));
    QCOMPARE(Model.State(), TPlaybackState::Playing);
    QCOMPARE(Model.Place().Number, 3);
    QCOMPARE(Passed.size(), 1);
    QCOMPARE(Passed.at(0).at(0).toString(), QStringLiteral("Unknown AUD format!\n") + Refused);
    QCOMPARE(DoneSpy.size(), 0);
    QCOMPARE(Model.EndWhenDone(), EndWhenDone);
    QCOMPARE(Model.Position().Bytes, 0);

    PlayOut(); // the last file's end
    QCOMPARE(Title(Model), QStringLiteral("two.aud"));
    QCOMPARE(Model.State(), TPlaybackState::Ended);
    QCOMPARE(Model.Position().Bytes, Position);
    QCOMPARE(DoneSpy.size(), EndWhenDone ? 1 : 0);
    QCOMPARE(Errors.size(), 0);
    QCOMPARE(Sim()->Counts().Opens, 2);
    QCOMPARE(Sim()->OpenDevices(), 0);
}

void TestPlayback::listNothingPlayable()
{
    TPlayback& Model = *FPlayback;
    const QString Missing = FFiles.filePath(QStringLiteral("missing.aud"));
    const QString Refused = Fixture(QStringLiteral("refused.aud"), RefusedBytes());
    QSignalSpy Errors(&Model, &TPlayback::ErrorOccurred);
    QSignalSpy Passed(&Model, &TPlayback::FilePassed);
    QVERIFY(!Model.LoadList({QFile::encodeName(Missing), QFile::encodeName(Refused)}));
    QCOMPARE(Model.State(), TPlaybackState::NoFile);
    QCOMPARE(Passed.size(), 2);
    QCOMPARE(Passed.at(0).at(0).toString(),
             QStringLiteral("Cannot open the sound file \"%1\": No such file or directory.").arg(Missing));
    QCOMPARE(Errors.size(), 1);
    QCOMPARE(Errors.at(0).at(0).toString(),
             QStringLiteral("None of the 2 files can be played.\nUnknown AUD format!\n") + Refused);
    Model.Play();
    QCOMPARE(Sim()->Counts().Opens, 0);
}

void TestPlayback::listReadErrorPassed()
{
    TPlayback& Model = *FPlayback;
    const QByteArrayList Files{QFile::encodeName(Fixture(QStringLiteral("cut.aud"), AudBytes(LongFile))),
                               QFile::encodeName(Fixture(QStringLiteral("whole.aud"), AudBytes(LongFile)))};
    Model.SetEndWhenDone(true);
    QSignalSpy DoneSpy(&Model, &TPlayback::Done);
    QSignalSpy Errors(&Model, &TPlayback::ErrorOccurred);
    QSignalSpy Passed(&Model, &TPlayback::FilePassed);
    QVERIFY(Model.LoadList(Files));
    Model.Play();
    Model.File().Close(); // the next refill cannot read
    PlayOut();
    QCOMPARE(Passed.size(), 1);
    QVERIFY(!Passed.at(0).at(0).toString().isEmpty());
    QCOMPARE(Errors.size(), 0);
    QCOMPARE(Title(Model), QStringLiteral("whole.aud"));
    QCOMPARE(Model.State(), TPlaybackState::Playing);
    QVERIFY(Model.EndWhenDone());

    Model.File().Close(); // the last one: reported, and the program stays
    PlayOut();
    QCOMPARE(Passed.size(), 1);
    QCOMPARE(Errors.size(), 1);
    QCOMPARE(DoneSpy.size(), 0);
    QCOMPARE(Model.State(), TPlaybackState::Ended);
    QCOMPARE(Sim()->OpenDevices(), 0);
}

void TestPlayback::folderWalk()
{
    TPlayback& Model = *FPlayback;
    QVERIFY(QDir(FFiles.path()).mkpath(QStringLiteral("walk")));
    const QString A = Fixture(QStringLiteral("walk/a.aud"), AudBytes(LongFile));
    const QString B = Fixture(QStringLiteral("walk/b.aud"), RefusedBytes());
    const QString C = Fixture(QStringLiteral("walk/c.aud"), AudBytes(LongFile));
    QSignalSpy Errors(&Model, &TPlayback::ErrorOccurred);
    QSignalSpy Passed(&Model, &TPlayback::FilePassed);

    // On its own, a file ends as it always has.
    QVERIFY(Model.Load(QFile::encodeName(A)));
    QCOMPARE(Model.Place().Count, 0);
    QVERIFY(Model.CanGoNext());
    QVERIFY(!Model.CanGoPrevious());
    Model.Play();
    PlayOut();
    QCOMPARE(Title(Model), QStringLiteral("a.aud"));
    QCOMPARE(Model.State(), TPlaybackState::Ended);

    // Next from an ended file: b is passed, c waits at its start.
    QVERIFY(Model.Next());
    QCOMPARE(Title(Model), QStringLiteral("c.aud"));
    QCOMPARE(Model.State(), TPlaybackState::Loaded);
    QCOMPARE(Passed.size(), 1);
    QCOMPARE(Passed.at(0).at(0).toString(), QStringLiteral("Unknown AUD format!\n") + B);
    QCOMPARE(Model.Place().Number, 3);
    QCOMPARE(Model.Place().Count, 3);
    QVERIFY(!Model.CanGoNext());
    QVERIFY(!Model.Next()); // the last: nothing happens
    QCOMPARE(Title(Model), QStringLiteral("c.aud"));
    QCOMPARE(Model.State(), TPlaybackState::Loaded);

    // Next and previous while paused: the new file waits paused at its start, and Play
    // goes on from there.
    Model.Play();
    CompleteBuffers(1);
    Model.Pause();
    QVERIFY(Model.Previous());
    QCOMPARE(Title(Model), QStringLiteral("a.aud"));
    QCOMPARE(Model.State(), TPlaybackState::Paused);
    QCOMPARE(Model.Position().Bytes, 0);
    Model.Play();
    QCOMPARE(Model.State(), TPlaybackState::Playing);
    Model.Stop();
    QVERIFY(Model.Next()); // to c, stopped
    QCOMPARE(Model.State(), TPlaybackState::Loaded);

    // Previous while playing: a plays; at its end the walk moves on to c.
    Model.Play();
    QVERIFY(Model.Previous());
    QCOMPARE(Title(Model), QStringLiteral("a.aud"));
    QCOMPARE(Model.State(), TPlaybackState::Playing);
    PlayOut();
    QCOMPARE(Title(Model), QStringLiteral("c.aud"));
    QCOMPARE(Model.State(), TPlaybackState::Playing);
    QCOMPARE(Passed.size(), 5);
    PlayOut();
    QCOMPARE(Model.State(), TPlaybackState::Ended);

    // c goes away: from a, only b is left after it, and it does not load; a is opened
    // again, waiting at its start.
    QVERIFY(Model.Load(QFile::encodeName(A)));
    QVERIFY(QFile::remove(C));
    QVERIFY(!Model.Next());
    QCOMPARE(Passed.size(), 6);
    QCOMPARE(Title(Model), QStringLiteral("a.aud"));
    QCOMPARE(Model.State(), TPlaybackState::Loaded);
    QVERIFY(Model.CanGoNext()); // b is still there
    QCOMPARE(Errors.size(), 0);
}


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

QTEST_GUILESS_MAIN(TestPlayback)
#include "tst_playback.moc"
