// Our decoding against FFmpeg's, an independent decoder of the same files. FFmpeg
// computes each difference as ((2m+1)*step)>>3, which can be one larger than ours, so
// the samples drift apart slowly; the change from one sample to the next, however,
// differs by at most 1 wherever neither decoder clamps. Westwood ADPCM has no such
// rounding: there both decoders must agree sample for sample.

#include "AudBuilder.h"
#include "PcmSamples.h"
#include "ProgramRun.h"
#include "TestFiles.h"
#include "WestwoodFixture.h"

#include "aud/AudFile.h"
#include "aud/AudHeader.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <vector>

namespace {

bool AtLimit(std::int16_t Sample) { return Sample == -32768 || Sample == 32767; }

// The game files lie beside the source tree, or beside the folder of work trees.
QString RealFilesDir()
{
    const QString Beside = QStringLiteral(SONOREL_SOURCE_DIR "/../shared/realworld");
    const QString Above = QStringLiteral(SONOREL_SOURCE_DIR "/../../shared/realworld");
    return QDir(Beside).exists() || !QDir(Above).exists() ? Beside : Above;
}

// The packed bytes of all chunks of an AUD file, in stream order.
std::string PackedBytes(const QByteArray& Aud)
{
    std::string Packed;
    qsizetype Position = 12;
    while (Position + 8 <= Aud.size()) {
        const auto Size = static_cast<qsizetype>(static_cast<std::uint8_t>(Aud[Position])
                                                 | static_cast<std::uint8_t>(Aud[Position + 1]) << 8);
        Packed += Aud.mid(Position + 8, Size).toStdString();
        Position += 8 + Size;
    }
    return Packed;
}

} // namespace

Q_DECLARE_METATYPE(QList<int>)

class TestDecodeVsFfmpeg : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Files FFmpeg made, at several rates, mono and stereo, decode completely and follow
    // FFmpeg's own decoding.
    void ffmpegMadeFile_data();
    void ffmpegMadeFile();
    // Westwood ADPCM files of random chunks of every kind decode exactly as FFmpeg
    // decodes them, widened to 16 bits.
    void westwoodAdpcm_data();
    void westwoodAdpcm();
    // Real game files decode completely and follow FFmpeg's decoding.
    void realGameFiles_data();
    void realGameFiles();
    // A real code stream cut into chunks of other sizes plays whole whenever every chunk
    // but the last carries a multiple of 512 packed bytes, in any mix: exactly the stream
    // decoded in one piece, and as FFmpeg decodes the same file, to the sample count.
    void chunkMixes_data();
    void chunkMixes();
    // --start and --end cut the whole decode at the samples floor(t * rate), exactly, and
    // what they give follows FFmpeg's decoding of the same samples: IMA ADPCM mono and
    // stereo, Westwood ADPCM, a real game file.
    void startAndEnd_data();
    void startAndEnd();

private:
    QByteArray FfmpegDecoding(const QStringList& Paths);
    QString MakeFfmpegAud(int Rate, int Channels);
    void CompareWithFfmpeg(const QString& Path, const QByteArray& FfmpegOut, int Channels = 1);
    // From: the first sample compared; the ones before it are only those its changes are
    // counted from (an excerpt's first frame: the two decoders' values drift apart by
    // a little over a file, their changes do not).
    void ChangesAgree(const std::vector<std::int16_t>& Mine, const std::vector<std::int16_t>& Other, int Channels,
                      std::size_t From = 0);

    QTemporaryDir FDir;
    QString FFfmpeg;
    QHash<QString, QByteArray> FRealDecoded; // FFmpeg's decoding of each real file
};

void TestDecodeVsFfmpeg::initTestCase()
{
    QVERIFY(FDir.isValid());
    FFfmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (FFfmpeg.isEmpty())
        QSKIP("ffmpeg is not installed");

    // One FFmpeg process for all real files: its start-up dominates their decoding.
    QStringList Paths;
    for (const QString& Name : QDir(RealFilesDir()).entryList({QStringLiteral("*.aud")}, QDir::Files))
        Paths << QDir(RealFilesDir()).filePath(Name);
    if (!Paths.isEmpty())
        FfmpegDecoding(Paths);
}

// Decodes the files with FFmpeg in one run, keeping each result in FRealDecoded, and
// returns the decoding of the first.
QByteArray TestDecodeVsFfmpeg::FfmpegDecoding(const QStringList& Paths)
{
    QStringList Arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    for (const QString& Path : Paths)
        Arguments << QStringLiteral("-f") << QStringLiteral("wsaud") << QStringLiteral("-i") << Path;
    for (qsizetype I = 0; I < Paths.size(); ++I)
        Arguments << QStringLiteral("-map") << QStringLiteral("%1:a").arg(I) << QStringLiteral("-f")
                  << QStringLiteral("s16le") << FDir.filePath(QStringLiteral("ffmpeg-%1.raw").arg(I));
    const TProgramRun Run = RunProgram(FFfmpeg, Arguments);
    if (!Run.Finished || Run.ExitCode != 0)
        qWarning("ffmpeg failed: %s", Run.Err.constData());
    for (qsizetype I = 0; I < Paths.size(); ++I) {
        QFile Raw(FDir.filePath(QStringLiteral("ffmpeg-%1.raw").arg(I)));
        FRealDecoded[Paths[I]] = Raw.open(QIODevice::ReadOnly) ? Raw.readAll() : QByteArray();
    }
    return FRealDecoded.value(Paths.first());
}

void TestDecodeVsFfmpeg::CompareWithFfmpeg(const QString& Path, const QByteArray& FfmpegOut, int Channels)
{
    TAudFile File;
    QVERIFY(File.Open(Path.toStdString()));
    AudHeader Header;
    QVERIFY(ReadAudHeader(File, Header));

    const TProgramRun Ours = RunProgram(QStringLiteral(SONOREL_DECODE_TOOL), {Path});
    QVERIFY2(Ours.Finished && Ours.ExitCode == 0, Ours.Err.constData());
    QVERIFY2(!FfmpegOut.isEmpty(), "FFmpeg decoded nothing");

    const std::vector<std::int16_t> Mine = PcmSamples(Ours.Out);
    const std::vector<std::int16_t> Other = PcmSamples(FfmpegOut);
    QCOMPARE(qsizetype(Mine.size()), qsizetype(Header.OutputSize / 2));
    // FFmpeg decodes every code of the last chunk, which may be one sample (per
    // channel) more or less than the chunk declares.
    QVERIFY2(qAbs(qsizetype(Mine.size()) - qsizetype(Other.size())) <= Channels,
             qPrintable(QStringLiteral("%1 samples here, %2 from FFmpeg").arg(Mine.size()).arg(Other.size())));

    ChangesAgree(Mine, Other, Channels);
}

// Each sample of the common length changes from the one before it in its own channel as
// FFmpeg's does, give or take one, except where either is at a limit; almost every sample
// is compared, as a file that clamps throughout would prove nothing.
void TestDecodeVsFfmpeg::ChangesAgree(const std::vector<std::int16_t>& Mine, const std::vector<std::int16_t>& Other,
                                      int Channels, std::size_t From)
{
    const std::size_t Common = std::min(Mine.size(), Other.size());
    std::size_t Compared = 0;
    const auto Stride = static_cast<std::size_t>(Channels);
    for (std::size_t I = From; I < Common; ++I) {
        // Each sample is compared with the one before it in its own channel.
        const std::int16_t MinePrevious = I >= Stride ? Mine[I - Stride] : 0;
        const std::int16_t OtherPrevious = I >= Stride ? Other[I - Stride] : 0;
        if (!AtLimit(Mine[I]) && !AtLimit(Other[I])) {
            const int Change = Mine[I] - MinePrevious;
            const int OtherChange = Other[I] - OtherPrevious;
            if (qAbs(Change - OtherChange) > 1)
                QFAIL(qPrintable(
                    QStringLiteral("sample %1: change %2 here, %3 in FFmpeg").arg(I).arg(Change).arg(OtherChange)));
            ++Compared;
        }
    }
    QVERIFY(Common > From);
    QVERIFY(Compared * 10 >= (Common - From) * 9);
}

void TestDecodeVsFfmpeg::ffmpegMadeFile_data()
{
    QTest::addColumn<int>("Rate");
    QTest::addColumn<int>("Channels");
    QTest::newRow("22050 Hz mono") << 22050 << 1;
    QTest::newRow("11025 Hz mono") << 11025 << 1;
    QTest::newRow("44100 Hz mono") << 44100 << 1;
    QTest::newRow("11025 Hz stereo") << 11025 << 2;
    QTest::newRow("44100 Hz stereo") << 44100 << 2;
}

void TestDecodeVsFfmpeg::ffmpegMadeFile()
{
    QFETCH(int, Rate);
    QFETCH(int, Channels);
    const QString Path = MakeFfmpegAud(Rate, Channels);
    QVERIFY(!Path.isEmpty());
    CompareWithFfmpeg(Path, FfmpegDecoding({Path}), Channels);
}

// An AUD file FFmpeg made; empty if FFmpeg failed.
QString TestDecodeVsFfmpeg::MakeFfmpegAud(int Rate, int Channels)
{
    // Eight seconds: a rising sweep, a loud low tone that reaches the limits, noise
    // bursts and silence, so that the step index wanders over its whole range. The
    // right channel hears the same a little later and softer, so that a decoder that
    // mixed the channels up would drift from FFmpeg's at once.
    const QString Left
        = QStringLiteral("if(lt(t,3), 0.7*sin(2*PI*(100+700*t)*t),"
                         " if(lt(t,5), 1.2*sin(2*PI*60*t), if(lt(t,7), 0.5*(random(0)-0.5)*gt(mod(t,0.5),0.25), 0)))");
    QString Right = Left;
    Right.replace(QStringLiteral("(t"), QStringLiteral("(0.6*t")).prepend(QStringLiteral("0.6*"));
    const QString Exprs = Channels == 2 ? Left + QStringLiteral("|") + Right : Left;
    const QString Signal = QStringLiteral("aevalsrc=exprs='%1':s=%2:d=8").arg(Exprs).arg(Rate);
    const QString Path = FDir.filePath(QStringLiteral("ffmpeg-made-%1-%2.aud").arg(Rate).arg(Channels));
    const TProgramRun Make = RunProgram(
        FFfmpeg,
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"), Signal, QStringLiteral("-ac"), QString::number(Channels),
         QStringLiteral("-c:a"), QStringLiteral("adpcm_ima_ws"), QStringLiteral("-f"), QStringLiteral("wsaud"), Path});
    if (!Make.Finished || Make.ExitCode != 0) {
        qWarning("ffmpeg failed: %s", Make.Err.constData());
        return {};
    }
    return Path;
}

void TestDecodeVsFfmpeg::westwoodAdpcm_data()
{
    QTest::addColumn<unsigned>("Seed");
    QTest::addColumn<int>("ChunkCount");
    QTest::addColumn<int>("MaxOut");
    QTest::newRow("many short chunks") << 1u << 400 << 40;
    QTest::newRow("chunks of up to 4000 samples") << 2u << 200 << 4000;
    QTest::newRow("chunks larger than a player buffer") << 3u << 12 << 60000;
}

void TestDecodeVsFfmpeg::westwoodAdpcm()
{
    QFETCH(unsigned, Seed);
    QFETCH(int, ChunkCount);
    QFETCH(int, MaxOut);
    const std::vector<WestwoodFixture::TChunk> Chunks = WestwoodFixture::RandomChunks(Seed, ChunkCount, MaxOut);
    const QByteArray Stream = WestwoodFixture::Stream(Chunks);
    const int OutputSize = WestwoodFixture::OutputSize(Chunks);
    QByteArray Header(12, '\0');
    const std::uint32_t Fields[]
        = {22050, static_cast<std::uint32_t>(Stream.size()), static_cast<std::uint32_t>(OutputSize)};
    Header[0] = static_cast<char>(Fields[0] & 0xFF);
    Header[1] = static_cast<char>(Fields[0] >> 8);
    for (int Field = 1; Field < 3; ++Field)
        for (int Byte = 0; Byte < 4; ++Byte)
            Header[2 + 4 * (Field - 1) + Byte] = static_cast<char>(Fields[Field] >> (8 * Byte));
    Header[10] = 0; // flags: 8-bit mono
    Header[11] = 1; // Westwood ADPCM
    const QString Path = FDir.filePath(QStringLiteral("westwood-%1.aud").arg(Seed));
    QFile File(Path);
    QVERIFY(File.open(QIODevice::WriteOnly) && File.write(Header + Stream) == Header.size() + Stream.size());
    File.close();

    const TProgramRun Ours = RunProgram(QStringLiteral(SONOREL_DECODE_TOOL), {Path});
    QVERIFY2(Ours.Finished && Ours.ExitCode == 0, Ours.Err.constData());
    const QByteArray Theirs = FfmpegDecoding({Path});
    QCOMPARE(Ours.Out.size(), 2 * OutputSize);
    QCOMPARE(Theirs.size(), 2 * OutputSize);
    if (Ours.Out != Theirs) {
        qsizetype First = 0;
        while (Ours.Out[First] == Theirs[First])
            ++First;
        QFAIL(qPrintable(QStringLiteral("first difference at sample %1").arg(First / 2)));
    }
}

void TestDecodeVsFfmpeg::realGameFiles_data()
{
    QTest::addColumn<QString>("Path");
    const QStringList Names = QDir(RealFilesDir()).entryList({QStringLiteral("*.aud")}, QDir::Files, QDir::Name);
    if (Names.isEmpty())
        QTest::newRow("no real files here") << QString();
    for (const QString& Name : Names)
        QTest::newRow(qPrintable(Name)) << QDir(RealFilesDir()).filePath(Name);
}

void TestDecodeVsFfmpeg::realGameFiles()
{
    QFETCH(QString, Path);
    if (Path.isEmpty())
        QSKIP("the real game files are not present");
    CompareWithFfmpeg(Path, FRealDecoded.value(Path));
}

void TestDecodeVsFfmpeg::chunkMixes_data()
{
    // The chunks' packed sizes: Leading first, then Repeated until the stream runs out;
    // the last chunk carries what is left.
    QTest::addColumn<QList<int>>("Leading");
    QTest::addColumn<int>("Repeated");
    QTest::newRow("512") << QList<int>{} << 512;
    QTest::newRow("1024") << QList<int>{} << 1024;
    QTest::newRow("1536") << QList<int>{} << 1536;
    QTest::newRow("3072") << QList<int>{} << 3072;
    QTest::newRow("4096") << QList<int>{} << 4096;
    QTest::newRow("512 then 1024") << QList<int>{512} << 1024;
    QTest::newRow("1024 then 512") << QList<int>{1024} << 512;
    QTest::newRow("mixed multiples of 512") << QList<int>{512, 2560, 1536, 512, 7680, 1024} << 3584;
}

void TestDecodeVsFfmpeg::chunkMixes()
{
    QFETCH(QList<int>, Leading);
    QFETCH(int, Repeated);
    const QString Made = MakeFfmpegAud(22050, 1);
    QVERIFY(!Made.isEmpty());
    QFile MadeFile(Made);
    QVERIFY(MadeFile.open(QIODevice::ReadOnly));
    const std::string Packed = PackedBytes(MadeFile.readAll());
    QVERIFY(Packed.size() > 80000);

    std::vector<AudBuilder::TChunk> Chunks;
    for (std::size_t Taken = 0; Taken < Packed.size();) {
        const int Wanted = Chunks.size() < std::size_t(Leading.size()) ? Leading[qsizetype(Chunks.size())] : Repeated;
        const int Size = static_cast<int>(std::min<std::size_t>(Wanted, Packed.size() - Taken));
        Chunks.push_back({Size, -1, -1});
        Taken += std::size_t(Size);
    }
    const AudBuilder::TAud Aud = AudBuilder::Build({.Chunks = Chunks, .Packed = Packed});
    QCOMPARE(Aud.Codes.size(), 2 * Packed.size());
    const QString Path = FDir.filePath(QStringLiteral("mix.aud"));
    QVERIFY(WriteFile(Path, QByteArray::fromStdString(Aud.Bytes)));

    const TProgramRun Ours = RunProgram(QStringLiteral(SONOREL_DECODE_TOOL), {Path});
    QVERIFY2(Ours.Finished && Ours.ExitCode == 0, Ours.Err.constData());
    const QByteArray Theirs = FfmpegDecoding({Path});
    QCOMPARE(Ours.Out.size(), Theirs.size());
    QVERIFY(Ours.Out == QByteArray::fromStdString(AudBuilder::Decoded(Aud.Codes)));
    CompareWithFfmpeg(Path, Theirs);
}

void TestDecodeVsFfmpeg::startAndEnd_data()
{
    QTest::addColumn<QString>("Kind");
    QTest::addColumn<QString>("Start");
    QTest::addColumn<QString>("End"); // empty: none
    const QStringList Kinds{QStringLiteral("22050 Hz mono"), QStringLiteral("44100 Hz stereo"),
                            QStringLiteral("Westwood ADPCM"), QStringLiteral("game file")};
    for (const QString& Kind : Kinds) {
        const QByteArray Name = Kind.toUtf8();
        QTest::newRow(Name + ": from 1.2345 s") << Kind << QStringLiteral("1.2345") << QString();
        QTest::newRow(Name + ": .5 s to 2.71 s") << Kind << QStringLiteral(".5") << QStringLiteral("2.71");
        QTest::newRow(Name + ": 0 s to 0.29 s") << Kind << QStringLiteral("0") << QStringLiteral("0.29");
        QTest::newRow(Name + ": from 100 s, past the end") << Kind << QStringLiteral("100") << QString();
    }
}

void TestDecodeVsFfmpeg::startAndEnd()
{
    QFETCH(QString, Kind);
    QFETCH(QString, Start);
    QFETCH(QString, End);

    QString Path;
    int Rate = 22050;
    int Channels = 1;
    if (Kind == QStringLiteral("Westwood ADPCM")) {
        const std::vector<WestwoodFixture::TChunk> Chunks = WestwoodFixture::RandomChunks(4, 40, 8000);
        Path = FDir.filePath(QStringLiteral("westwood-start.aud"));
        QVERIFY(WriteFile(Path, AudBytes({.Flags = 0, .Compression = 1}) + WestwoodFixture::Stream(Chunks)));
    } else if (Kind == QStringLiteral("game file")) {
        Path = QDir(RealFilesDir()).filePath(QStringLiteral("cnc_maps_gdi06_rain-ambient.aud"));
        if (!QFile::exists(Path))
            QSKIP("the real game files are not present");
    } else {
        Channels = Kind.contains(QStringLiteral("stereo")) ? 2 : 1;
        Rate = Channels == 2 ? 44100 : 22050;
        Path = MakeFfmpegAud(Rate, Channels);
        QVERIFY(!Path.isEmpty());
    }
    const TProgramRun Whole = RunProgram(QStringLiteral(SONOREL_DECODE_TOOL), {Path});
    QVERIFY2(Whole.Finished && Whole.ExitCode == 0, Whole.Err.constData());
    QStringList Arguments{QStringLiteral("--start"), Start};
    if (!End.isEmpty())
        Arguments << QStringLiteral("--end") << End;
    const TProgramRun Part = RunProgram(QStringLiteral(SONOREL_DECODE_TOOL), Arguments << Path);
    QVERIFY2(Part.Finished && Part.ExitCode == 0, Part.Err.constData());

    // The samples at the times, worked out here in decimal: floor(t * rate).
    auto SampleAt = [Rate](const QString& Time) {
        const qsizetype Point = Time.indexOf(u'.');
        const qint64 Whole = Point == 0 ? 0 : Time.left(Point < 0 ? Time.size() : Point).toLongLong();
        const QString Digits = Point < 0 ? QString() : Time.mid(Point + 1);
        qint64 Scale = 1;
        for (qsizetype I = 0; I < Digits.size(); ++I)
            Scale *= 10;
        return Whole * Rate + (Digits.isEmpty() ? 0 : Digits.toLongLong() * Rate / Scale);
    };
    const qsizetype Frame = 2 * Channels;
    const qsizetype From = std::min(SampleAt(Start) * Frame, Whole.Out.size());
    const qsizetype To = End.isEmpty() ? Whole.Out.size() : std::min(SampleAt(End) * Frame, Whole.Out.size());
    QCOMPARE(Part.Out.size(), std::max<qsizetype>(To - From, 0));
    QVERIFY(Part.Out == Whole.Out.mid(From, To - From));

    if (Part.Out.isEmpty())
        return;
    const QByteArray Theirs = Kind == QStringLiteral("game file") ? FRealDecoded.value(Path) : FfmpegDecoding({Path});
    QVERIFY2(Theirs.size() >= To, "FFmpeg decoded fewer samples");
    if (Kind == QStringLiteral("Westwood ADPCM"))
        QVERIFY(Part.Out == Theirs.mid(From, To - From));
    else
        ChangesAgree(PcmSamples(Part.Out), PcmSamples(Theirs.mid(From, To - From)), Channels,
                     static_cast<std::size_t>(Channels));
}

QTEST_GUILESS_MAIN(TestDecodeVsFfmpeg)
#include "tst_DecodeVsFfmpeg.moc"
