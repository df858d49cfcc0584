// The program as a user starts it, on the real sound server: "sonorel FILE" on the
// offscreen platform plays the file to its end and exits by itself, and what reached
// the sink is the decoded file, frame for frame.
//
// The samples expected come from Sonorel's own decoder (through sonorel-decode), so this
// suite checks the way from the file to the sink (reading, buffering, the device and the
// server), not the decoding: a fault in the decoder would be in both and pass here. The
// decoder itself is checked against written-out samples (tst_AdpcmDecoder,
// tst_WestwoodDecoder) and against FFmpeg (tst_DecodeVsFfmpeg).
#include "PcmSamples.h"
#include "ProgramRun.h"
#include "PulseServer.h"
#include "SampleWalk.h"
#include "TestFiles.h"
#include "WavBuilder.h"

#include <chrono>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The resident memory of a running process in KiB, from /proc; -1 if it cannot be read.
long ResidentKiB(qint64 Pid)
{
    QFile Status(QStringLiteral("/proc/%1/status").arg(Pid));
    if (!Status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& Line : Status.readAll().split('\n'))
        if (Line.startsWith("VmRSS:"))
            return Line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

const QString Program = QStringLiteral(SONOREL_BINARY_DIR "/app/sonorel");
const QString UnderflowTrace = QStringLiteral(SONOREL_UNDERFLOW_TRACE);

const QString Decoder = QStringLiteral(SONOREL_BINARY_DIR "/tools/sonorel-decode");
// A program built with the sanitizers takes longer to end: the leak check goes over its
// whole heap at the exit. The time to the exit allows for it there.
#ifdef SONOREL_SANITIZED
constexpr qint64 SanitizedExit = 1000;
#else
constexpr qint64 SanitizedExit = 0;
#endif

// The samples the player is to play: sonorel-decode runs the program's decoder on its
// own, so the rows check the way from the decoder to the sink (the decoding itself is
// compared with FFmpeg's in tst_DecodeVsFfmpeg; FFmpeg rounds a few steps differently,
// and a frame-by-frame walk needs the exact samples).
QByteArray Decoded(const QString& Path)
{
    const TProgramRun Run = RunProgram(Decoder, {Path});
    return Run.Finished && Run.ExitCode == 0 ? Run.Out : QByteArray();
}

bool AllSilent(const QByteArray& Bytes)
{
    return std::all_of(
        Bytes.begin(), Bytes.end(), [](char Byte) { return Byte == 0; });
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    // A named file plays to its end, at its own rate and channel count (the sink is given
    // them, so nothing is resampled), every sample the decoder gives reaches the sink
    // unchanged, the program exits 0 by itself and has stored both options.
    void playsFileAndExits_data();
    void playsFileAndExits();
    // On a sink that rewinds, as a desktop's does, and that nothing records (its latency
    // follows what the program asks for), the program's stream never runs dry before its
    // end, and the program exits soon after the sound has played.
    void endsSoonAfterTheSound_data();
    void endsSoonAfterTheSound();
    // With "Repeat" stored as 1 the program keeps playing and does not exit by itself.
    void repeatKeepsRunning();
    // With "Repeat" stored as 1 each pass follows the last at the sink, nothing between.
    void repeatHasNoSeam();
    // On the simulated device, which finishes every buffer at once, Repeat plays pass
    // after pass as fast as it can; the program's memory stays flat.
    void simRepeatMemoryFlat();
    // A file that does not exist leaves the window open.
    void missingFileStaysOpen();
    // The program's log is silent unless QT_LOGGING_RULES turns its categories on; then
    // the device's part records the connection, the stream and the drain of the last
    // buffer, and the program's part the states and the end of the pass.
    void logOnlyWhenAsked_data();
    void logOnlyWhenAsked();

private:
    void StartProgram(QProcess& Process, const QString& File, const QString& Audio = QStringLiteral("pulse"),
                      const QStringList& Extra = {});
    QString Made(const QString& Name, const AudBuilder::TLayout& Layout);
    QString WrittenFile(const QString& Name, const std::string& Bytes);
    // Milliseconds from the start of the sound server's own client, playing Samples on
    // the sink in use, to its exit; -1 if it failed.
    static qint64 ServerClientTook(const QByteArray& Samples, int Rate, int Channels);
    QString IniPath() const { return FConfig->path() + QStringLiteral("/Tarnwick/Sonorel.ini"); }

    TPulseServer FServer;
    std::unique_ptr<QTemporaryDir> FConfig;
    QTemporaryDir FFiles;
};

void TestEndToEnd::initTestCase()
{
    QVERIFY2(FServer.Start(), qPrintable(FServer.Error()));
    QVERIFY2(FServer.UseExactSink(), qPrintable(FServer.Error()));
    QVERIFY(QFile::exists(Program));
}

QString TestEndToEnd::Made(const QString& Name, const AudBuilder::TLayout& Layout)
{
    const QString Path = FFiles.filePath(Name);
    return WriteFile(Path, AudBytes(Layout)) ? Path : QString();
}

QString TestEndToEnd::WrittenFile(const QString& Name, const std::string& Bytes)
{
    const QString Path = FFiles.filePath(Name);
    return WriteFile(Path, QByteArray::fromStdString(Bytes)) ? Path : QString();
}

void TestEndToEnd::init() { FConfig = std::make_unique<QTemporaryDir>(); }

void TestEndToEnd::StartProgram(QProcess& Process, const QString& File, const QString& Audio,
                                const QStringList& Extra)
{
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The user's options in the throw-away folder; no machine-wide defaults.
    Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), FConfig->path());
    Environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), FConfig->path() + QStringLiteral("/machine"));
    Environment.insert(QStringLiteral("SONOREL_AUDIO"), Audio);
    for (const QString& Variable : Extra)
        Environment.insert(Variable.section(QLatin1Char('='), 0, 0), Variable.section(QLatin1Char('='), 1));
    Process.setProcessEnvironment(Environment);
    // The program's messages go to the suite's own output, unless the caller reads them.
    if (Process.processChannelMode() == QProcess::SeparateChannels)
        Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Process.start(Program, {File});
    QVERIFY(Process.waitForStarted());
}

void TestEndToEnd::playsFileAndExits_data()
{
    QTest::addColumn<QString>("File");
    QTest::addColumn<int>("Rate");
    QTest::addColumn<int>("Channels");
    // The samples the sink must receive, when the test wrote them itself; empty: the
    // file's decoding by sonorel-decode.
    QTest::addColumn<QByteArray>("Samples");
    QTest::newRow("demo sound") << QStringLiteral(SONOREL_SOURCE_DIR "/resources/demo/demo.aud") << 22050 << 1
                                << QByteArray();
    // A game file whose last chunk declares 2 bytes more than its codes give.
    QTest::newRow("game file") << QStringLiteral(SONOREL_SOURCE_DIR "/../shared/realworld/cnc_dinoyes.aud") << 22050
                               << 1 << QByteArray();
    // 60 chunks: 2.8 seconds at 11025 Hz mono; 200 chunks: 4.6 seconds at 22050 Hz stereo,
    // more than the ring of buffers holds at that data rate; 1125 chunks: 12 seconds at
    // 48000 Hz stereo.
    QTest::newRow("IMA ADPCM at 11025 Hz")
        << Made(QStringLiteral("11025.aud"), {.Frequency = 11025, .Chunks = AudBuilder::FullChunks(60, 100)}) << 11025
        << 1 << QByteArray();
    QTest::newRow("IMA ADPCM in stereo, 200 chunks")
        << Made(QStringLiteral("stereo.aud"), {.Flags = 3, .Chunks = AudBuilder::FullChunks(200, 100)}) << 22050 << 2
        << QByteArray();
    QTest::newRow("48000 Hz stereo, 12 s")
        << Made(QStringLiteral("48000.aud"), {.Frequency = 48000, .Flags = 3, .Chunks = AudBuilder::FullChunks(1125)})
        << 48000 << 2 << QByteArray();
    // Short effects, the length of a few graph cycles of a sound server: all of each must
    // be heard before the program exits.
    const struct {
        const char* Name;
        int FullChunks;
        int LastPacked;
    } Short[] = {
        {"0.06 s", 1, 150},
        {"0.18 s", 3, 449},
        {"0.3 s", 6, 235},
    };
    // WAV files under an AUD name: the samples the test wrote reach the sink as they are
    // (16-bit), or widened as (u - 128) * 256 (8-bit). 1.5 s of 16-bit stereo at 44100 Hz;
    // 2 s of 8-bit mono at 11025 Hz.
    std::vector<std::int16_t> Stereo;
    for (int I = 0; I < 2 * 66150; ++I)
        Stereo.push_back(static_cast<std::int16_t>((I * 7919) % 60000 - 30000));
    QTest::newRow("WAV, 16-bit stereo at 44100 Hz")
        << WrittenFile(QStringLiteral("stereo-wav.aud"),
                       WavBuilder::Build({WavBuilder::Format(2, 44100, 16), {"data", WavBuilder::Samples16(Stereo)}}))
        << 44100 << 2
        << QByteArray(reinterpret_cast<const char*>(Stereo.data()), static_cast<qsizetype>(2 * Stereo.size()));
    std::string Unsigned;
    std::vector<std::int16_t> Widened;
    for (int I = 0; I < 22050; ++I) {
        const auto Sample = static_cast<std::uint8_t>(1 + (I * 131) % 254);
        Unsigned += static_cast<char>(Sample);
        Widened.push_back(static_cast<std::int16_t>((Sample - 128) * 256));
    }
    QTest::newRow("WAV, 8-bit mono at 11025 Hz")
        << WrittenFile(QStringLiteral("mono-wav.aud"),
                       WavBuilder::Build({WavBuilder::Format(1, 11025, 8), {"data", Unsigned}}))
        << 11025 << 1
        << QByteArray(reinterpret_cast<const char*>(Widened.data()), static_cast<qsizetype>(2 * Widened.size()));
    for (const auto& [Name, FullChunks, LastPacked] : Short) {
        const QString Path = FFiles.filePath(QString::fromLatin1(Name) + QStringLiteral(".aud"));
        QVERIFY(WriteFile(Path, AudBytes({.Chunks = AudBuilder::FullChunks(FullChunks, LastPacked)})));
        QTest::newRow(Name) << Path << 22050 << 1 << QByteArray();
    }
}

void TestEndToEnd::playsFileAndExits()
{
    QFETCH(QString, File);
    QFETCH(int, Rate);
    QFETCH(int, Channels);
    QFETCH(QByteArray, Samples);
    if (!QFile::exists(File))
        QSKIP("file not present on this machine");
    const QByteArray Expected = Samples.isEmpty() ? Decoded(File) : Samples;
    QVERIFY2(!Expected.isEmpty(), "sonorel-decode did not decode the file");
    // A lost tail shows only when the sound ends audibly: a file may close on a zeroed
    // sample its codes did not give (the game file does), but not on more than a few.
    QVERIFY(!AllSilent(Expected.right(8)));
    QVERIFY2(FServer.UseExactSink(Rate, Channels), qPrintable(FServer.Error()));

    // The decoded frames arrive whole and in order, with silence on both sides. A
    // recording the server's own fault explains is made again, once.
    TPlaybackCheck Check;
    for (int Attempt = 0; Attempt < 2; ++Attempt) {
        const TServerLog Log;
        TSinkRecorder Recorder;
        QVERIFY(Recorder.Start({}, Rate, Channels));
        QElapsedTimer Playing;
        Playing.start();
        QProcess Sonorel;
        StartProgram(Sonorel, File);
        QVERIFY2(Sonorel.waitForFinished(60000), "did not exit by itself");
        // It cannot end before its samples have played at their rate.
        const qint64 TrueLength = 1000 * Expected.size() / (2 * Channels * Rate);
        QVERIFY2(Playing.elapsed() >= TrueLength,
                 qPrintable(QStringLiteral("ended after %1 ms of a %2 ms sound").arg(Playing.elapsed()).arg(TrueLength)));
        QCOMPARE(Sonorel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(Sonorel.exitCode(), 0);
        QVERIFY(Recorder.WaitForMore(Rate * Channels));
        const QByteArray Recorded = Recorder.Stop();
        Check.Judge(PcmSamples(Expected), PcmSamples(Recorded), Channels, Log, Recorder);
        if (Check.Walk.Clean() || !Check.ServerAtFault())
            break;
        if (Attempt == 1)
            QSKIP(qPrintable(QStringLiteral("the server failed twice: ") + Check.Text(Rate)));
        qWarning("the server failed, not the player; playing again: %s", qPrintable(Check.Text(Rate)));
    }
    QVERIFY2(Check.Walk.Clean(), qPrintable(Check.Text(Rate)));

    QFile Ini(IniPath());
    QVERIFY(Ini.open(QIODevice::ReadOnly));
    QCOMPARE(Ini.readAll(), QByteArray("[General]\nRepeat=0\nRewind=0\n"));
}

void TestEndToEnd::repeatKeepsRunning()
{
    QDir().mkpath(FConfig->path() + QStringLiteral("/Tarnwick"));
    QVERIFY(WriteFile(IniPath(), "[General]\nRepeat=1\nRewind=0\n"));
    // A tenth of a second of sound, repeated for ever.
    const QString Short = FFiles.filePath(QStringLiteral("short.aud"));
    QVERIFY(WriteFile(Short, AudBytes({.Chunks = AudBuilder::FullChunks(2)})));
    QProcess Sonorel;
    StartProgram(Sonorel, Short);
    QVERIFY(!Sonorel.waitForFinished(3000));
    QCOMPARE(Sonorel.state(), QProcess::Running);
    Sonorel.kill();
    QVERIFY(Sonorel.waitForFinished());
}

void TestEndToEnd::endsSoonAfterTheSound_data()
{
    QTest::addColumn<QString>("File");
    QTest::addColumn<int>("Rate");
    QTest::addColumn<int>("Channels");
    QTest::newRow("0.09 s") << Made(QStringLiteral("end-short.aud"), {.Chunks = AudBuilder::FullChunks(2)}) << 22050
                            << 1;
    QTest::newRow("22050 Hz mono, 10 s") << Made(QStringLiteral("end-22050.aud"), {.Chunks = AudBuilder::FullChunks(216)})
                                         << 22050 << 1;
    QTest::newRow("44100 Hz stereo, 10 s")
        << Made(QStringLiteral("end-44100.aud"), {.Frequency = 44100, .Flags = 3, .Chunks = AudBuilder::FullChunks(862)})
        << 44100 << 2;
}

void TestEndToEnd::endsSoonAfterTheSound()
{
    QFETCH(QString, File);
    QFETCH(int, Rate);
    QFETCH(int, Channels);
    const QByteArray Expected = Decoded(File);
    QVERIFY2(!Expected.isEmpty(), "sonorel-decode did not decode the file");
    QVERIFY2(FServer.UseRewindingSink(Rate, Channels), qPrintable(FServer.Error()));
    const auto Restore = qScopeGuard([this] { QVERIFY(FServer.UseExactSink()); });
    const QString Trace = FFiles.filePath(QStringLiteral("underflows.txt"));
    QFile::remove(Trace);

    for (int Attempt = 1;; ++Attempt) {
        const TServerLog Log;
        QProcess Sonorel;
        StartProgram(
            Sonorel, File, QStringLiteral("pulse"),
            {QStringLiteral("LD_PRELOAD=") + UnderflowTrace, QStringLiteral("SONOREL_UNDERFLOW_TRACE=") + Trace});
        QVERIFY2(Sonorel.waitForFinished(60000), "did not exit by itself");
        const auto Exited = std::chrono::steady_clock::now().time_since_epoch();
        QCOMPARE(Sonorel.exitCode(), 0);

        // "connect <ns>" when the stream was made, "underflow <ns> <index>" when it ran dry.
        QFile Lines(Trace);
        QVERIFY2(Lines.open(QIODevice::ReadOnly), "the program made no playback stream");
        std::int64_t Connected = -1;
        QStringList Gaps;
        int AtEnd = 0;
        for (const QByteArray& Line : Lines.readAll().split('\n')) {
            const QList<QByteArray> Fields = Line.split(' ');
            if (Fields.value(0) == "connect" && Connected < 0)
                Connected = Fields.value(1).toLongLong();
            if (Fields.value(0) == "underflow") {
                const qint64 Index = Fields.value(2).toLongLong();
                if (Index < Expected.size())
                    Gaps << QStringLiteral("at byte %1 (%2 s)").arg(Index).arg(double(Index) / (2 * Channels * Rate), 0, 'f', 3);
                else
                    ++AtEnd;
            }
        }
        QVERIFY(Connected > 0);
        // PipeWire's front end does not always tell the client; its log does.
        for (const QString& Line : Log.Underruns(Expected.size()))
            Gaps << Line;
        QVERIFY2(Gaps.isEmpty(), qPrintable(QStringLiteral("the stream ran dry %1 times before its end of %2 bytes: %3")
                                                .arg(Gaps.size())
                                                .arg(Expected.size())
                                                .arg(Gaps.join(QStringLiteral(", ")))));
        // From the stream's creation to the program's exit, less the sound's length: the
        // start of the sound, its end at the sink, and the close. How late such a sink starts
        // and ends a stream is the server's own doing (on PulseAudio's rewinding null sink its
        // own client takes about 1.8 s beyond a 10 s sound), so the measure is that client
        // playing the same samples on the same sink: the program may end at most half a second
        // after it. A drain that waits for the sink's whole latency, or a stream held back by
        // drains in mid-stream, takes longer.
        const qint64 Length = 1000 * Expected.size() / (2 * Channels * Rate);
        const qint64 Took = std::chrono::duration_cast<std::chrono::milliseconds>(Exited - std::chrono::nanoseconds(Connected)).count();
        const qint64 ServerClient = ServerClientTook(Expected, Rate, Channels);
        QVERIFY2(ServerClient > 0, "the sound server's own client did not play the samples");
        qInfo("%lld ms of sound, the program exited %lld ms after it made its stream, the server's own client %lld ms "
              "after its start (%d underflows at the end)",
              static_cast<long long>(Length), static_cast<long long>(Took), static_cast<long long>(ServerClient), AtEnd);
        // The sink renders in blocks of about half a second, and which block a stream's
        // end falls into depends on where the stream began in the sink's cycle, for the
        // program and the server's client alike: a program one block later than the
        // client is measured once more (a fault above makes it late each time).
        if (Took <= ServerClient + 500 + SanitizedExit)
            break;
        QVERIFY2(Attempt < 2, qPrintable(QStringLiteral("exited %1 ms after a %2 ms sound, %3 ms later than the "
                                                        "server's own client, twice")
                                             .arg(Took - Length)
                                             .arg(Length)
                                             .arg(Took - ServerClient)));
        QFile::remove(Trace);
    }
}

qint64 TestEndToEnd::ServerClientTook(const QByteArray& Samples, int Rate, int Channels)
{
    QProcess Client;
    Client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto Started = std::chrono::steady_clock::now();
    Client.start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--raw"),
                                           QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(Rate),
                                           QStringLiteral("--channels=%1").arg(Channels)});
    if (!Client.waitForStarted())
        return -1;
    Client.write(Samples);
    Client.closeWriteChannel();
    if (!Client.waitForFinished(60000) || Client.exitStatus() != QProcess::NormalExit || Client.exitCode() != 0)
        return -1;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Started).count();
}

void TestEndToEnd::repeatHasNoSeam()
{
    QDir().mkpath(FConfig->path() + QStringLiteral("/Tarnwick"));
    QVERIFY(WriteFile(IniPath(), "[General]\nRepeat=1\nRewind=0\n"));
    // 1.4 seconds, three passes of it.
    const QString Loop = Made(QStringLiteral("loop.aud"), {.Chunks = AudBuilder::FullChunks(30, 100)});
    const QByteArray Pass = Decoded(Loop);
    QVERIFY2(!Pass.isEmpty(), "sonorel-decode did not decode the file");
    const std::vector<std::int16_t> Expected = PcmSamples(Pass + Pass + Pass);
    QVERIFY2(FServer.UseExactSink(), qPrintable(FServer.Error()));

    // Three passes whole, nothing between them. A recording the server's own fault
    // explains (its graph missed a cycle, the recorder overran) is made again, once.
    TPlaybackCheck Check;
    for (int Attempt = 0; Attempt < 2; ++Attempt) {
        const TServerLog Log;
        TSinkRecorder Recorder;
        QVERIFY(Recorder.Start());
        QProcess Sonorel;
        StartProgram(Sonorel, Loop);
        // Until the third pass has arrived (or the recording shows it never will).
        QDeadlineTimer Deadline(60000);
        while (!Deadline.hasExpired() && Sonorel.state() == QProcess::Running) {
            QTest::qWait(500);
            const TSampleWalk Walk = WalkSamples(Expected, PcmSamples(Recorder.Recorded()));
            if (Walk.Found && Walk.Missing == 0)
                break;
        }
        Sonorel.kill();
        QVERIFY(Sonorel.waitForFinished());
        Check.Judge(Expected, PcmSamples(Recorder.Stop()), 1, Log, Recorder);
        const bool Whole = Check.Walk.Found && Check.Walk.Missing == 0 && Check.Walk.Whole() && Check.Walk.SoundBefore == 0;
        if (Whole || !Check.ServerAtFault())
            break;
        if (Attempt == 1)
            QSKIP(qPrintable(QStringLiteral("the server failed twice: ") + Check.Text(22050)));
        qWarning("the server failed, not the player; playing again: %s", qPrintable(Check.Text(22050)));
    }
    QVERIFY2(Check.Walk.Found && Check.Walk.Missing == 0, qPrintable(Check.Text(22050)));
    QVERIFY2(Check.Walk.Whole() && Check.Walk.SoundBefore == 0, qPrintable(Check.Text(22050)));
}

void TestEndToEnd::simRepeatMemoryFlat()
{
    QDir().mkpath(FConfig->path() + QStringLiteral("/Tarnwick"));
    QVERIFY(WriteFile(IniPath(), "[General]\nRepeat=1\nRewind=0\n"));
    const QString Long = FFiles.filePath(QStringLiteral("long.aud"));
    QVERIFY(WriteFile(Long, AudBytes({.Chunks = AudBuilder::FullChunks(100, 100)})));
    // Under AddressSanitizer freed memory waits in a quarantine of 256 MiB before reuse,
    // which would look like growth here: keep it small for this program.
    const QByteArray SanitizerOptions = qgetenv("ASAN_OPTIONS");
    const auto RestoreOptions = qScopeGuard([&] { qputenv("ASAN_OPTIONS", SanitizerOptions); });
    qputenv("ASAN_OPTIONS", SanitizerOptions + (SanitizerOptions.isEmpty() ? "" : ":") + "quarantine_size_mb=1");
    QProcess Sonorel;
    StartProgram(Sonorel, Long, QStringLiteral("sim"));
    // Past start-up, then a few seconds of passes: a copy of every buffer played would
    // add tens of megabytes a second.
    QVERIFY(!Sonorel.waitForFinished(1500));
    const long Before = ResidentKiB(Sonorel.processId());
    QVERIFY(!Sonorel.waitForFinished(3000));
    const long After = ResidentKiB(Sonorel.processId());
    Sonorel.kill();
    QVERIFY(Sonorel.waitForFinished());
    QVERIFY(Before > 0 && After > 0);
    QVERIFY2(After - Before < 8 * 1024, qPrintable(QStringLiteral("%1 KiB, then %2 KiB").arg(Before).arg(After)));
}

void TestEndToEnd::missingFileStaysOpen()
{
    QProcess Sonorel;
    StartProgram(Sonorel, FFiles.filePath(QStringLiteral("no such file")));
    QVERIFY(!Sonorel.waitForFinished(2000));
    QCOMPARE(Sonorel.state(), QProcess::Running);
    Sonorel.kill();
    QVERIFY(Sonorel.waitForFinished());
}

void TestEndToEnd::logOnlyWhenAsked_data()
{
    QTest::addColumn<QString>("Rules");
    QTest::addColumn<QStringList>("Expected"); // the beginnings of the lines, in order
    QTest::newRow("off by default") << QString() << QStringList{};
    QTest::newRow("both parts on") << QStringLiteral("sonorel.app=true;sonorel.audio.debug=true")
                                   << QStringList{QStringLiteral("sonorel.app: loaded "),
                                                  QStringLiteral("sonorel.app: state: playing"),
                                                  QStringLiteral("sonorel.audio: connected to "),
                                                  QStringLiteral("sonorel.audio: stream ready on sink "),
                                                  QStringLiteral("sonorel.audio: drain begun at byte "),
                                                  QStringLiteral("sonorel.audio: drain ended at byte "),
                                                  QStringLiteral("sonorel.app: pass ended after ")};
}

void TestEndToEnd::logOnlyWhenAsked()
{
    QFETCH(QString, Rules);
    QFETCH(QStringList, Expected);
    const QString File = Made(QStringLiteral("logged.aud"), {.Chunks = AudBuilder::FullChunks(10, 100)});
    QProcess Sonorel;
    Sonorel.setProcessChannelMode(QProcess::MergedChannels);
    StartProgram(Sonorel, File, QStringLiteral("pulse"), {QStringLiteral("QT_LOGGING_RULES=") + Rules});
    QVERIFY2(Sonorel.waitForFinished(60000), "did not exit by itself");
    QCOMPARE(Sonorel.exitCode(), 0);
    QStringList Logged;
    for (const QByteArray& Line : Sonorel.readAllStandardOutput().split('\n'))
        if (Line.startsWith("sonorel."))
            Logged << QString::fromUtf8(Line);
    // The two parts run on different threads, so each part's lines are in order among
    // that part's lines only.
    for (const QString& Part : {QStringLiteral("sonorel.app: "), QStringLiteral("sonorel.audio: ")}) {
        const QStringList Lines = Logged.filter(QRegularExpression(u'^' + QRegularExpression::escape(Part)));
        qsizetype At = 0;
        for (const QString& Begin : Expected) {
            if (!Begin.startsWith(Part))
                continue;
            while (At < Lines.size() && !Lines[At].startsWith(Begin))
                ++At;
            QVERIFY2(At < Lines.size(),
                     qPrintable(Begin + QStringLiteral("... missing or out of order in:\n") + Logged.join(u'\n')));
            ++At;
        }
    }
    if (Expected.isEmpty())
        QVERIFY2(Logged.isEmpty(), qPrintable(Logged.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
