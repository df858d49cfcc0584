// The program as a user starts it, on the real sound server: "sonorel FILE" on the
// offscreen platform plays the file to its end and exits by itself, and what reached
// the sink is the decoded file, sample for sample.
//
// The samples expected come from Sonorel's own decoder (through sonorel-decode), so this
// suite checks the way from the file to the sink (reading, buffering, the device and the
// server), not the decoding: a fault in the decoder would be in both and pass here. The
// decoder itself is checked against written-out samples (tst_AdpcmDecoder,
// tst_WestwoodDecoder) and against FFmpeg (tst_DecodeVsFfmpeg).
#include "ProgramRun.h"
#include "PulseServer.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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
const QString Decoder = QStringLiteral(SONOREL_BINARY_DIR "/tools/sonorel-decode");

// The samples the player is to play: sonorel-decode runs the decoder as the player does.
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

// Where the recording first departs from the decoded samples, for the failure message.
QString Mismatch(const QByteArray& Recorded, const QByteArray& Expected)
{
    const qsizetype Head = Recorded.indexOf(Expected.left(1000));
    if (Head < 0)
        return QStringLiteral("the start of the decoded file is not in the recording");
    qsizetype Offset = 0;
    while (Head + Offset < Recorded.size() && Offset < Expected.size() && Recorded[Head + Offset] == Expected[Offset])
        ++Offset;
    // A gap (silence put in by an underrun) shows as the rest arriving later.
    const qsizetype Rest = Recorded.indexOf(Expected.mid(Offset, 400), Head + Offset);
    return QStringLiteral("the recording departs from the decoded file at sample %1 of %2; the next samples "
                          "arrive %3 bytes later")
        .arg(Offset / 2)
        .arg(Expected.size() / 2)
        .arg(Rest < 0 ? QStringLiteral("never") : QString::number(Rest - Head - Offset));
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
    // With "Repeat" stored as 1 the program keeps playing and does not exit by itself.
    void repeatKeepsRunning();
    // On the simulated device, which finishes every buffer at once, Repeat plays pass
    // after pass as fast as it can; the program's memory stays flat.
    void simRepeatMemoryFlat();
    // A file that does not exist leaves the window open.
    void missingFileStaysOpen();

private:
    void StartProgram(QProcess& Process, const QString& File, const QString& Audio = QStringLiteral("pulse"));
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

void TestEndToEnd::init() { FConfig = std::make_unique<QTemporaryDir>(); }

void TestEndToEnd::StartProgram(QProcess& Process, const QString& File, const QString& Audio)
{
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The user's options in the throw-away folder; no machine-wide defaults.
    Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), FConfig->path());
    Environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), FConfig->path() + QStringLiteral("/machine"));
    Environment.insert(QStringLiteral("SONOREL_AUDIO"), Audio);
    Process.setProcessEnvironment(Environment);
    Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Process.start(Program, {File});
    QVERIFY(Process.waitForStarted());
}

void TestEndToEnd::playsFileAndExits_data()
{
    QTest::addColumn<QString>("File");
    QTest::addColumn<int>("Rate");
    QTest::addColumn<int>("Channels");
    QTest::newRow("demo sound") << QStringLiteral(SONOREL_SOURCE_DIR "/resources/demo/demo.aud") << 22050 << 1;
    // A game file whose last chunk declares 2 bytes more than its codes give.
    QTest::newRow("game file") << QStringLiteral(SONOREL_SOURCE_DIR "/../shared/realworld/cnc_dinoyes.aud") << 22050
                               << 1;
    // 60 chunks: 2.8 seconds at 11025 Hz mono, 1.4 seconds at 22050 Hz stereo.
    const auto Made = [this](const QString& Name, const AudBuilder::TLayout& Layout) {
        const QString Path = FFiles.filePath(Name);
        return WriteFile(Path, AudBytes(Layout)) ? Path : QString();
    };
    QTest::newRow("IMA ADPCM at 11025 Hz")
        << Made(QStringLiteral("11025.aud"), {.Frequency = 11025, .Chunks = AudBuilder::FullChunks(60, 100)}) << 11025
        << 1;
    QTest::newRow("IMA ADPCM in stereo") << Made(QStringLiteral("stereo.aud"),
                                                 {.Flags = 3, .Chunks = AudBuilder::FullChunks(60, 100)})
                                         << 22050 << 2;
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
    for (const auto& [Name, FullChunks, LastPacked] : Short) {
        const QString Path = FFiles.filePath(QString::fromLatin1(Name) + QStringLiteral(".aud"));
        QVERIFY(WriteFile(Path, AudBytes({.Chunks = AudBuilder::FullChunks(FullChunks, LastPacked)})));
        QTest::newRow(Name) << Path << 22050 << 1;
    }
}

void TestEndToEnd::playsFileAndExits()
{
    QFETCH(QString, File);
    QFETCH(int, Rate);
    QFETCH(int, Channels);
    if (!QFile::exists(File))
        QSKIP("file not present on this machine");
    const QByteArray Expected = Decoded(File);
    QVERIFY(!Expected.isEmpty());
    // A lost tail shows only when the sound ends audibly: a file may close on a zeroed
    // sample its codes did not give (the game file does), but not on more than a few.
    QVERIFY(!AllSilent(Expected.right(8)));
    QVERIFY2(FServer.UseExactSink(Rate, Channels), qPrintable(FServer.Error()));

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

    // The decoded samples arrive whole and in order, with silence on both sides.
    const qsizetype Start = Recorded.indexOf(Expected);
    if (Start < 0)
        QFAIL(qPrintable(Mismatch(Recorded, Expected)));
    QCOMPARE(Start % (2 * Channels), 0); // a whole frame: the channels are not swapped
    QVERIFY(AllSilent(Recorded.left(Start)));
    QVERIFY(AllSilent(Recorded.mid(Start + Expected.size())));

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

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
