#include "AudBuilder.h"
#include "ProgramRun.h"
#include "TestFiles.h"
#include "WestwoodFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// sonorel-decode as a program: its options, its output formats and its messages. Where
// samples are compared, the expected ones come from Sonorel's own decoder, so those
// checks cover what the tool and AudFill do with the decoded samples (the calls, their
// order, the WAV framing), not the decoding itself, which tst_AdpcmDecoder,
// tst_WestwoodDecoder and tst_DecodeVsFfmpeg check against independent values.

namespace {

// The calls a file of 512-byte chunks (the games' files: every chunk but the last carries
// 512 packed bytes) gives: 16 chunks per call, each reporting their declared sizes, up to
// the first call that does not complete 32768 bytes. Empty when the chunks are not so.
QByteArray CallsOfFullChunks(const QByteArray& Aud)
{
    QList<int> Unpacked;
    qsizetype Position = 12;
    bool Short = false;
    while (Position + 8 <= Aud.size()) {
        auto Word = [&](qsizetype At) {
            return static_cast<std::uint8_t>(Aud[At]) | static_cast<std::uint8_t>(Aud[At + 1]) << 8;
        };
        if (Short)
            return {}; // a short chunk before the last
        Short = Word(Position) != 512;
        Unpacked << Word(Position + 2);
        Position += 8 + Word(Position);
    }
    QByteArray Calls;
    for (qsizetype First = 0;; First += 16) {
        int Len = 0;
        for (qsizetype I = First; I < std::min(First + 16, Unpacked.size()); ++I)
            Len += Unpacked[I];
        if (Len != 32768)
            return Calls + "frEnd " + QByteArray::number(Len) + '\n';
        Calls += "frMore 32768\n";
    }
}

} // namespace

class TestSonorelDecode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // The raw output is the first Len bytes of each call, the decoder's samples as one
    // stream; --calls lists the calls.
    void writesWhatEachCallReturns();
    // --wav writes a WAV file of 16-bit PCM at the file's rate and channels whose
    // sizes match the samples, which are the raw output; -o writes to a file instead.
    void writesWav_data();
    void writesWav();
    // Files that cannot be decoded give a clear message, no output and a failure status.
    void refusesWithMessage_data();
    void refusesWithMessage();
    // -h, --help and --version answer on standard output, wherever they stand, and are
    // never taken for the file's name.
    void answersHelpAndVersion_data();
    void answersHelpAndVersion();
    // The games' files keep their call sequence: 16 chunks of 512 bytes per call.
    void gameFileCalls_data();
    void gameFileCalls();

private:
    QTemporaryDir FDir;
};

void TestSonorelDecode::initTestCase() { QVERIFY(FDir.isValid()); }

void TestSonorelDecode::writesWhatEachCallReturns()
{
    std::vector<AudBuilder::TChunk> Chunks = AudBuilder::FullChunks(20);
    Chunks.push_back({100, 402, -1}); // declares one sample more than its codes give
    const AudBuilder::TAud Aud = AudBuilder::Build({.Chunks = Chunks, .Seed = 5});
    const QString Path = FDir.filePath(QStringLiteral("tool.aud"));
    QVERIFY(WriteFile(Path, QByteArray::fromStdString(Aud.Bytes)));

    const TProgramRun Calls = RunProgram(QStringLiteral(SONOREL_DECODE_TOOL), {QStringLiteral("--calls"), Path});
    QVERIFY2(Calls.Finished && Calls.ExitCode == 0, Calls.Err.constData());
    QCOMPARE(Calls.Out, QByteArrayLiteral("frMore 32768\nfrEnd 8594\n"));

    const TProgramRun Raw = RunProgram(QStringLiteral(SONOREL_DECODE_TOOL), {Path});
    QVERIFY2(Raw.Finished && Raw.ExitCode == 0, Raw.Err.constData());
    QCOMPARE(Raw.Out, QByteArray::fromStdString(AudBuilder::Decoded(Aud.Codes)) + QByteArray(2, '\0'));
}

void TestSonorelDecode::writesWav_data()
{
    QTest::addColumn<QByteArray>("File");
    QTest::addColumn<int>("Rate");
    QTest::addColumn<int>("Channels");
    QTest::addColumn<QStringList>("Range"); // --start and --end, the same for both outputs

    std::vector<AudBuilder::TChunk> Chunks = AudBuilder::FullChunks(20);
    Chunks.push_back({100, 402, -1}); // declaring one sample more than its codes give
    QTest::newRow("IMA ADPCM, 22050 Hz mono") << AudBytes({.Chunks = Chunks}) << 22050 << 1 << QStringList();
    QTest::newRow("IMA ADPCM, 44100 Hz stereo")
        << AudBytes({.Frequency = 44100, .Flags = 3, .Chunks = Chunks}) << 44100 << 2 << QStringList();
    QTest::newRow("IMA ADPCM, 44100 Hz stereo, 0.05 s to 0.2 s")
        << AudBytes({.Frequency = 44100, .Flags = 3, .Chunks = Chunks}) << 44100 << 2
        << QStringList{QStringLiteral("--start"), QStringLiteral("0.05"), QStringLiteral("--end"),
                       QStringLiteral("0.2")};
    QTest::newRow("rate 0 written as 22050 Hz")
        << AudBytes({.Frequency = 0, .Chunks = Chunks}) << 22050 << 1 << QStringList();
    QTest::newRow("Westwood ADPCM, 11025 Hz") << AudBytes({.Frequency = 11025, .Flags = 0, .Compression = 1})
            + WestwoodFixture::Stream(WestwoodFixture::RandomChunks(6, 30))
                                              << 11025 << 1 << QStringList();
    QTest::newRow("no samples at all") << AudBytes({.Frequency = 8000, .Flags = 0, .Compression = 1}) << 8000 << 1
                                       << QStringList();
    QTest::newRow("a start past the end")
        << AudBytes({.Chunks = Chunks}) << 22050 << 1 << QStringList{QStringLiteral("--start"), QStringLiteral("9")};
}

void TestSonorelDecode::writesWav()
{
    QFETCH(QByteArray, File);
    QFETCH(int, Rate);
    QFETCH(int, Channels);
    QFETCH(QStringList, Range);
    const QString Path = FDir.filePath(QStringLiteral("wav.aud"));
    QVERIFY(WriteFile(Path, File));

    const TProgramRun Raw = RunProgram(QStringLiteral(SONOREL_DECODE_TOOL), Range + QStringList{Path});
    QVERIFY2(Raw.Finished && Raw.ExitCode == 0, Raw.Err.constData());
    const TProgramRun Wav
        = RunProgram(QStringLiteral(SONOREL_DECODE_TOOL), Range + QStringList{QStringLiteral("--wav"), Path});
    QVERIFY2(Wav.Finished && Wav.ExitCode == 0, Wav.Err.constData());

    auto Field = [&Wav](int Offset, int Width) {
        quint32 Value = 0;
        for (int I = 0; I < Width; ++I)
            Value |= quint32(quint8(Wav.Out[Offset + I])) << (8 * I);
        return Value;
    };
    QCOMPARE(Wav.Out.size(), 44 + Raw.Out.size());
    QCOMPARE(Wav.Out.left(4), QByteArrayLiteral("RIFF"));
    QCOMPARE(Field(4, 4), quint32(36 + Raw.Out.size()));
    QCOMPARE(Wav.Out.mid(8, 8), QByteArrayLiteral("WAVEfmt "));
    QCOMPARE(Field(16, 4), 16u);
    QCOMPARE(Field(20, 2), 1u); // PCM
    QCOMPARE(Field(22, 2), quint32(Channels));
    QCOMPARE(Field(24, 4), quint32(Rate));
    QCOMPARE(Field(28, 4), quint32(Rate * Channels * 2));
    QCOMPARE(Field(32, 2), quint32(Channels * 2));
    QCOMPARE(Field(34, 2), 16u);
    QCOMPARE(Wav.Out.mid(36, 4), QByteArrayLiteral("data"));
    QCOMPARE(Field(40, 4), quint32(Raw.Out.size()));
    QCOMPARE(Wav.Out.sliced(44), Raw.Out);

    const QString Output = FDir.filePath(QStringLiteral("out.wav"));
    const TProgramRun ToFile
        = RunProgram(QStringLiteral(SONOREL_DECODE_TOOL),
                     Range + QStringList{QStringLiteral("--wav"), QStringLiteral("-o"), Output, Path});
    QVERIFY2(ToFile.Finished && ToFile.ExitCode == 0, ToFile.Err.constData());
    QVERIFY(ToFile.Out.isEmpty());
    QFile Written(Output);
    QVERIFY(Written.open(QIODevice::ReadOnly));
    QCOMPARE(Written.readAll(), Wav.Out);
}

void TestSonorelDecode::refusesWithMessage_data()
{
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<QByteArray>("Contents"); // written to the file named "bad.aud"
    QTest::addColumn<QString>("Message");

    const QString Bad = FDir.filePath(QStringLiteral("bad.aud"));
    QTest::newRow("file does not exist") << QStringList{FDir.filePath(QStringLiteral("missing.aud"))} << QByteArray()
                                         << QStringLiteral("cannot open");
    QTest::newRow("shorter than a header") << QStringList{Bad} << AudBytes({}).left(11) << QStringLiteral("too short");
    QTest::newRow("header refused") << QStringList{Bad}
                                    << AudBytes({.Flags = 0, .Compression = 98, .Chunks = AudBuilder::FullChunks(1)})
                                    << QStringLiteral("Unknown AUD format!");
    QTest::newRow("output cannot be created")
        << QStringList{QStringLiteral("-o"), FDir.filePath(QStringLiteral("no/such/dir.wav")), Bad}
        << AudBytes({.Chunks = AudBuilder::FullChunks(1)}) << QStringLiteral("cannot create");
    QTest::newRow("a directory") << QStringList{FDir.path()} << QByteArray() << QStringLiteral("Is a directory");
    QTest::newRow("no file named") << QStringList{QStringLiteral("--calls")} << QByteArray()
                                   << QStringLiteral("Usage: sonorel-decode");
    QTest::newRow("a start that is no time") << QStringList{QStringLiteral("--start"), QStringLiteral("1,5"), Bad}
                                             << QByteArray() << QStringLiteral("--start takes a time in seconds");
    QTest::newRow("a negative end") << QStringList{QStringLiteral("--end"), QStringLiteral("-2"), Bad} << QByteArray()
                                    << QStringLiteral("--end takes a time in seconds");
    QTest::newRow("a start with no time")
        << QStringList{Bad, QStringLiteral("--start")} << QByteArray() << QStringLiteral("Usage: sonorel-decode");
    QTest::newRow("--wav and --calls together") << QStringList{QStringLiteral("--wav"), QStringLiteral("--calls"), Bad}
                                                << QByteArray() << QStringLiteral("--wav");
}

void TestSonorelDecode::refusesWithMessage()
{
    QFETCH(QStringList, Arguments);
    QFETCH(QByteArray, Contents);
    QFETCH(QString, Message);
    QVERIFY(WriteFile(FDir.filePath(QStringLiteral("bad.aud")), Contents));

    const TProgramRun Run = RunProgram(QStringLiteral(SONOREL_DECODE_TOOL), Arguments);
    QVERIFY(Run.Finished);
    QVERIFY(Run.ExitCode != 0);
    QVERIFY(Run.Out.isEmpty());
    QVERIFY2(QString::fromUtf8(Run.Err).contains(Message), Run.Err.constData());
}

void TestSonorelDecode::answersHelpAndVersion_data()
{
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<QByteArray>("Begins"); // what standard output begins with
    const QByteArray Usage
        = "Usage: sonorel-decode [--calls | --wav] [--start SECONDS] [--end SECONDS] [-o OUTPUT] FILE\n";
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << Usage;
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << Usage;
    QTest::newRow("--help after the other options")
        << QStringList{QStringLiteral("--wav"), QStringLiteral("missing.aud"), QStringLiteral("--help")} << Usage;
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")}
                               << QByteArray("sonorel-decode (Sonorel) 1.0\n");
}

void TestSonorelDecode::answersHelpAndVersion()
{
    QFETCH(QStringList, Arguments);
    QFETCH(QByteArray, Begins);
    const TProgramRun Run = RunProgram(QStringLiteral(SONOREL_DECODE_TOOL), Arguments);
    QVERIFY(Run.Finished);
    QCOMPARE(Run.ExitCode, 0);
    QCOMPARE(Run.Err, QByteArray());
    QVERIFY2(Run.Out.startsWith(Begins), Run.Out.constData());
    if (Begins.startsWith("Usage"))
        QVERIFY(Run.Out.contains("--version")); // the whole text, not its first line only
    else
        QCOMPARE(Run.Out, Begins);
}

void TestSonorelDecode::gameFileCalls_data()
{
    QTest::addColumn<QString>("Path");
    const QDir Real(QStringLiteral(SONOREL_SOURCE_DIR "/../shared/realworld"));
    const QStringList Names = Real.entryList({QStringLiteral("*.aud")}, QDir::Files, QDir::Name);
    if (Names.isEmpty())
        QTest::newRow("no real files here") << QString();
    for (const QString& Name : Names)
        QTest::newRow(qPrintable(Name)) << Real.filePath(Name);
}

void TestSonorelDecode::gameFileCalls()
{
    QFETCH(QString, Path);
    if (Path.isEmpty())
        QSKIP("the real game files are not present");
    QFile File(Path);
    QVERIFY(File.open(QIODevice::ReadOnly));
    const QByteArray Expected = CallsOfFullChunks(File.readAll());
    QVERIFY2(!Expected.isEmpty(), "not a file of 512-byte chunks");

    const TProgramRun Calls = RunProgram(QStringLiteral(SONOREL_DECODE_TOOL), {QStringLiteral("--calls"), Path});
    QVERIFY2(Calls.Finished && Calls.ExitCode == 0, Calls.Err.constData());
    QCOMPARE(Calls.Out, Expected);
}

QTEST_GUILESS_MAIN(TestSonorelDecode)
#include "tst_SonorelDecode.moc"
