#include "AudBuilder.h"
#include "TestFiles.h"
#include "WestwoodFixture.h"

#include "aud/AdpcmDecoder.h"
#include "aud/AudFile.h"
#include "aud/AudFill.h"
#include "aud/InOutError.h"
#include "aud/WestwoodDecoder.h"
#include "stream/FillProc.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

// Counts the allocations made on this thread while Counting is set, to show that a
// fill allocates nothing. This suite is not one of the concurrency suites, so it is
// never built with ThreadSanitizer, whose runtime defines operator new itself.
namespace {
std::atomic<long> Allocations{0};
thread_local bool Counting = false;
} // namespace

void* operator new(std::size_t Size)
{
    if (Counting)
        ++Allocations;
    if (void* Memory = std::malloc(Size == 0 ? 1 : Size))
        return Memory;
    throw std::bad_alloc();
}
void operator delete(void* Memory) noexcept { std::free(Memory); }
void operator delete(void* Memory, std::size_t) noexcept { std::free(Memory); }

namespace {

constexpr std::int32_t BufferSize = 32768;
constexpr char Untouched = '\xA5';

struct TCall {
    std::uint8_t Result;
    std::int32_t Len;
    int Samples; // samples this call decodes
};

// A Westwood ADPCM chunk of a test file: coded or stored, declaring OutSize samples
// unless Declared says otherwise, with only Present packed bytes when not negative.
struct TWestwoodChunk {
    int OutSize;
    bool Stored = false;
    int Declared = -1;
    int Present = -1;
};

TAudFormat Format(TAudCodec Codec, int Channels)
{
    TAudFormat Result;
    Result.Codec = Codec;
    Result.Channels = Channels;
    return Result;
}

// The samples of a whole IMA code stream of one or two channels, as Sonorel's own
// decoder gives them: what the pipeline must pass on unchanged.
QByteArray DecodedIma(const std::vector<std::uint8_t>& Codes, int Channels)
{
    if (Channels == 1)
        return QByteArray::fromStdString(AudBuilder::Decoded(Codes));
    QByteArray Samples(static_cast<qsizetype>(2 * ((Codes.size() + 3) / 4 * 4)), '\0');
    TAdpcmState States[2];
    AdpcmDecodeStereo(Codes.data(), Codes.size(), Samples.data(), States);
    return Samples;
}

// Packed bytes of Count codes for a tone of Period samples under a little noise, coded
// as an IMA ADPCM encoder would. Unlike random bytes, which soon drive the decoder to
// its largest step and its limits whatever came before, these keep its state depending
// on every code before: a start resumed from a wrong state cannot match by chance.
std::string PackedTone(int Count, double Period, unsigned Seed)
{
    std::minstd_rand Random(Seed);
    std::string Packed(static_cast<std::size_t>(Count + 1) / 2, '\0');
    int Predictor = 0;
    int StepIndex = 0;
    for (int I = 0; I < Count; ++I) {
        const double Phase = 2 * M_PI * I / Period;
        const int Target = static_cast<int>(9000 * std::sin(Phase)) + static_cast<int>(Random() % 801) - 400;
        const int Step = StepTable[static_cast<std::size_t>(StepIndex)];
        const int Magnitude = std::min(7, std::abs(Target - Predictor) * 4 / Step);
        const int Code = (Target < Predictor ? 8 : 0) | Magnitude;
        const int Difference = Step * Magnitude / 4 + Step / 8;
        Predictor = std::clamp(Predictor + ((Code & 8) != 0 ? -Difference : Difference), -32768, 32767);
        StepIndex = std::clamp(StepIndex + IndexTable[static_cast<std::size_t>(Magnitude)], 0, MaxStepIndex);
        Packed[static_cast<std::size_t>(I / 2)] |= static_cast<char>(I % 2 == 0 ? Code : Code << 4);
    }
    return Packed;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<AudBuilder::TChunk>)
Q_DECLARE_METATYPE(std::vector<TCall>)
Q_DECLARE_METATYPE(std::vector<TWestwoodChunk>)
Q_DECLARE_METATYPE(TAudFormat)

class TestAudFill : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    // The call sequences and the failed restart compare what AudFill writes with the
    // same codes decoded whole by Sonorel's own decoders: they check the pipeline
    // (chunks split over calls, the decoder's state carried from one call to the next,
    // silence, the bounds), not the decoding, which tst_AdpcmDecoder and
    // tst_WestwoodDecoder check against written samples and tst_DecodeVsFfmpeg against
    // FFmpeg.
    //
    // Each call reports the declared sizes of the chunks it read and decodes the codes
    // that follow on from the previous call, so the calls together equal the stream
    // decoded whole; declared bytes without samples are silence, and nothing beyond
    // them is written.
    void callSequences_data();
    void callSequences();
    // Westwood ADPCM: each call fills the buffer from as many chunks as it takes, a
    // chunk larger than a buffer going on in the next call; each chunk gives the
    // samples it declares, silence where its codes give none; a restart repeats the
    // first call.
    void westwoodCallSequences_data();
    void westwoodCallSequences();
    // A restart, whether after the end or in the middle, repeats the first call.
    void restartRepeatsFirstCall_data();
    void restartRepeatsFirstCall();
    // A fill that cannot read raises EInOutError and leaves the buffer untouched.
    void readFailuresRaise_data();
    void readFailuresRaise();
    // A restart whose positioning fails leaves the decoder state as it was.
    void failedRestartKeepsDecoderState();
    // A pass begun at a start gives the tail of the pass from the first sample, from
    // the start (rounded down to a whole frame) on, whatever call or chunk the start
    // falls in; a start at or past the end gives nothing, and the restart after it
    // begins at the first sample again.
    void startsGiveTheTail_data();
    void startsGiveTheTail();
    // The file opened anew in the same place, with the same format set again: a start
    // gives the tail of the new file, not a place marked in the old one.
    void newFileForgetsMarks();
    // A fill allocates no memory.
    void allocatesNothing_data();
    void allocatesNothing();

private:
    QString WriteAud(const QString& Name, const AudBuilder::TAud& Aud);

    QTemporaryDir FDir;
    QByteArray FBuffer;
};

void TestAudFill::initTestCase() { QVERIFY(FDir.isValid()); }

void TestAudFill::cleanup()
{
    AudFillSetFile(nullptr);
    AudFillSetFormat(TAudFormat{});
}

QString TestAudFill::WriteAud(const QString& Name, const AudBuilder::TAud& Aud)
{
    const QString Path = FDir.filePath(Name);
    if (!WriteFile(Path, QByteArray::fromStdString(Aud.Bytes)))
        return {};
    return Path;
}

void TestAudFill::callSequences_data()
{
    using AudBuilder::FullChunks;
    using AudBuilder::TChunk;
    QTest::addColumn<std::vector<TChunk>>("Chunks");
    QTest::addColumn<std::vector<TCall>>("Calls");
    QTest::addColumn<int>("Channels");

    auto With = [](std::vector<TChunk> Chunks, std::initializer_list<TChunk> More) {
        Chunks.insert(Chunks.end(), More);
        return Chunks;
    };

    QTest::newRow("no chunks") << std::vector<TChunk>{} << std::vector<TCall>{{frEnd, 0, 0}} << 1;
    QTest::newRow("32 full chunks") << FullChunks(32)
                                    << std::vector<TCall>{{frMore, 32768, 16384}, {frMore, 32768, 16384}, {frEnd, 0, 0}}
                                    << 1;
    QTest::newRow("20 full chunks and a 100-byte chunk")
        << With(FullChunks(20), {{100, 400, -1}}) << std::vector<TCall>{{frMore, 32768, 16384}, {frEnd, 8592, 4296}}
        << 1;
    QTest::newRow("3 full chunks") << FullChunks(3) << std::vector<TCall>{{frEnd, 6144, 3072}} << 1;
    QTest::newRow("last chunk cut short by the end of the file")
        << With(FullChunks(2), {{512, 2048, 300}}) << std::vector<TCall>{{frEnd, 6144, 2648}} << 1;
    QTest::newRow("chunk header with no packed bytes at the end")
        << With(FullChunks(3), {{512, 2048, 0}}) << std::vector<TCall>{{frEnd, 8192, 3072}} << 1;
    QTest::newRow("PackedSize 0 in the middle")
        << With(FullChunks(2), {{0, 2048, 0}, {512, 2048, -1}}) << std::vector<TCall>{{frEnd, 6144, 2048}} << 1;
    QTest::newRow("PackedSize 0 completing the length asked")
        << With(FullChunks(15), {{0, 2048, 0}}) << std::vector<TCall>{{frMore, 32768, 15360}, {frEnd, 0, 0}} << 1;
    QTest::newRow("last chunk declaring 2 bytes more than its codes")
        << With(FullChunks(3), {{100, 402, -1}}) << std::vector<TCall>{{frEnd, 6546, 3272}} << 1;
    QTest::newRow("last chunk declaring 2 bytes less than its codes")
        << With(FullChunks(3), {{100, 398, -1}}) << std::vector<TCall>{{frEnd, 6542, 3272}} << 1;
    QTest::newRow("declared sizes above the length asked")
        << std::vector<TChunk>(16, TChunk{512, 4096, -1}) << std::vector<TCall>{{frEnd, 32768, 16384}} << 1;
    QTest::newRow("chunks of 1024 packed bytes")
        << With(std::vector<TChunk>(17, TChunk{1024, -1, -1}), {{100, -1, -1}})
        << std::vector<TCall>{{frMore, 32768, 16384}, {frMore, 32768, 16384}, {frEnd, 4496, 2248}} << 1;
    QTest::newRow("chunks of 4096 packed bytes")
        << std::vector<TChunk>(5, TChunk{4096, -1, -1})
        << std::vector<TCall>{{frMore, 32768, 16384}, {frMore, 32768, 16384}, {frEnd, 16384, 8192}} << 1;
    QTest::newRow("large chunk cut short by the end of the file")
        << std::vector<TChunk>{{1024, -1, -1}, {2048, -1, 700}} << std::vector<TCall>{{frEnd, 12288, 3448}} << 1;
    QTest::newRow("large chunk of an odd size ends the data")
        << std::vector<TChunk>{{1024, -1, -1}, {700, -1, -1}, {512, -1, -1}} << std::vector<TCall>{{frEnd, 6896, 3448}}
        << 1;
    // Six chunks of 3072 codes: the sixth has room for only 1024 of them, and the next
    // call begins with its other 2048.
    QTest::newRow("chunk split between calls") << std::vector<TChunk>(6, TChunk{1536, -1, -1})
                                               << std::vector<TCall>{{frMore, 32768, 16384}, {frEnd, 4096, 2048}} << 1;
    QTest::newRow("512 then 1024") << With({{512, -1, -1}},
                                           {{1024, -1, -1},
                                            {1024, -1, -1},
                                            {1024, -1, -1},
                                            {1024, -1, -1},
                                            {1024, -1, -1},
                                            {1024, -1, -1},
                                            {1024, -1, -1},
                                            {1024, -1, -1}})
                                   << std::vector<TCall>{{frMore, 32768, 16384}, {frEnd, 2048, 1024}} << 1;
    QTest::newRow("chunk spanning three calls")
        << std::vector<TChunk>{{1024, -1, -1}, {15872, -1, -1}, {512, -1, -1}}
        << std::vector<TCall>{{frMore, 32768, 16384}, {frMore, 32768, 16384}, {frEnd, 4096, 2048}} << 1;
    // A split chunk counts 4 bytes per packed byte taken, then the rest of its size.
    QTest::newRow("split chunk declaring less than its codes")
        << With(std::vector<TChunk>(5, TChunk{1536, -1, -1}), {{1536, 5000, -1}})
        << std::vector<TCall>{{frMore, 32768, 16384}, {frEnd, 2952, 2048}} << 1;
    QTest::newRow("split chunk declaring less than its first part")
        << With(std::vector<TChunk>(5, TChunk{1536, -1, -1}), {{1536, 1000, -1}})
        << std::vector<TCall>{{frEnd, 31720, 16384}} << 1;
    QTest::newRow("split chunk cut short by the end of the file")
        << With(std::vector<TChunk>(5, TChunk{1536, -1, -1}), {{1536, -1, 1200}})
        << std::vector<TCall>{{frMore, 32768, 16384}, {frEnd, 4096, 1376}} << 1;
    QTest::newRow("split last chunk of an odd size")
        << With(FullChunks(15), {{700, -1, -1}, {512, -1, -1}})
        << std::vector<TCall>{{frMore, 32768, 16384}, {frEnd, 752, 376}} << 1;

    // Two channels: the same gathering, each group of four codes one pair of frames.
    QTest::newRow("stereo: 32 full chunks")
        << FullChunks(32) << std::vector<TCall>{{frMore, 32768, 16384}, {frMore, 32768, 16384}, {frEnd, 0, 0}} << 2;
    QTest::newRow("stereo: chunks of 1024 packed bytes, a short last one")
        << With(std::vector<TChunk>(9, TChunk{1024, -1, -1}), {{100, -1, -1}})
        << std::vector<TCall>{{frMore, 32768, 16384}, {frEnd, 4496, 2248}} << 2;
    // 301 bytes: 602 codes, the last group cut short after its left pair, whose right
    // samples are silence.
    QTest::newRow("stereo: chunk split between calls")
        << std::vector<TChunk>(6, TChunk{1536, -1, -1})
        << std::vector<TCall>{{frMore, 32768, 16384}, {frEnd, 4096, 2048}} << 2;
    QTest::newRow("stereo: last chunk cut short inside a group")
        << With(FullChunks(2), {{512, 2048, 301}}) << std::vector<TCall>{{frEnd, 6144, 2652}} << 2;
}

void TestAudFill::callSequences()
{
    QFETCH(std::vector<AudBuilder::TChunk>, Chunks);
    QFETCH(std::vector<TCall>, Calls);
    QFETCH(int, Channels);

    const AudBuilder::TAud Aud = AudBuilder::Build({.Chunks = Chunks});
    const QByteArray Whole = DecodedIma(Aud.Codes, Channels);
    TAudFile File;
    QVERIFY(File.Open(WriteAud(QStringLiteral("calls.aud"), Aud).toStdString()));
    AudFillSetFile(&File);
    AudFillSetFormat(Format(TAudCodec::ImaAdpcm, Channels));

    qsizetype Offset = 0;
    for (std::size_t Index = 0; Index < Calls.size(); ++Index) {
        const TCall& Expected = Calls[Index];
        QByteArray Buffer(BufferSize, Untouched);
        std::int32_t Len = BufferSize;
        const std::uint8_t Result = AudFill(Buffer.data(), Len, Index == 0);
        const QString Call = QStringLiteral("call %1: ").arg(Index + 1);

        QVERIFY2(Result == Expected.Result && Len == Expected.Len,
                 qPrintable(Call
                            + QStringLiteral("result %1 with Len %2, expected %3 with %4")
                                  .arg(Result)
                                  .arg(Len)
                                  .arg(Expected.Result)
                                  .arg(Expected.Len)));
        const qsizetype Written = 2 * Expected.Samples;
        QVERIFY2(Buffer.first(Written) == Whole.mid(Offset, Written),
                 qPrintable(Call + QStringLiteral("the samples do not continue the stream")));
        const qsizetype Silent = std::max<qsizetype>(Len - Written, 0);
        QVERIFY2(Buffer.mid(Written, Silent) == QByteArray(Silent, '\0'),
                 qPrintable(Call + QStringLiteral("declared bytes without samples are not silent")));
        QVERIFY2(Buffer.sliced(Written + Silent) == QByteArray(BufferSize - Written - Silent, Untouched),
                 qPrintable(Call + QStringLiteral("bytes written beyond the samples and Len")));
        Offset += Written;
    }
}

void TestAudFill::westwoodCallSequences_data()
{
    QTest::addColumn<std::vector<TWestwoodChunk>>("Chunks");
    QTest::addColumn<std::vector<TCall>>("Calls"); // Samples unused: every call fills Len

    QTest::newRow("no chunks") << std::vector<TWestwoodChunk>{} << std::vector<TCall>{{frEnd, 0, 0}};
    QTest::newRow("exactly one buffer") << std::vector<TWestwoodChunk>{{10000}, {6384, true}}
                                        << std::vector<TCall>{{frMore, 32768, 0}, {frEnd, 0, 0}};
    QTest::newRow("a chunk larger than two buffers, one-sample chunks")
        << std::vector<TWestwoodChunk>{{1}, {60000}, {1, true}, {1}, {4999, true}}
        << std::vector<TCall>{{frMore, 32768, 0}, {frMore, 32768, 0}, {frMore, 32768, 0}, {frEnd, 31700, 0}};
    QTest::newRow("last chunk cut short by the end of the file")
        << std::vector<TWestwoodChunk>{{3000}, {20000, false, -1, 700}}
        << std::vector<TCall>{{frMore, 32768, 0}, {frEnd, 13232, 0}};
    QTest::newRow("stored chunk cut short")
        << std::vector<TWestwoodChunk>{{3000}, {2000, true, -1, 5}} << std::vector<TCall>{{frEnd, 10000, 0}};
    QTest::newRow("chunks declaring more and fewer samples than their codes")
        << std::vector<TWestwoodChunk>{{3000, false, 3100}, {3000, false, 2990}, {100}}
        << std::vector<TCall>{{frEnd, 12380, 0}};
    QTest::newRow("chunks declaring nothing")
        << std::vector<TWestwoodChunk>{{300, false, 0}, {0, true}, {50}} << std::vector<TCall>{{frEnd, 100, 0}};
}

void TestAudFill::westwoodCallSequences()
{
    QFETCH(std::vector<TWestwoodChunk>, Chunks);
    QFETCH(std::vector<TCall>, Calls);

    // The file, and the samples expected from it, chunk by chunk.
    std::minstd_rand Random(21);
    std::vector<WestwoodFixture::TChunk> Made;
    QByteArray Whole;
    int Present = -1;
    for (const TWestwoodChunk& Chunk : Chunks) {
        WestwoodFixture::TChunk One = Chunk.Stored ? WestwoodFixture::StoredChunk(Random, Chunk.OutSize)
                                                   : WestwoodFixture::CodedChunk(Random, Chunk.OutSize);
        const bool Stored = One.Packed.size() == (Chunk.Declared < 0 ? Chunk.OutSize : Chunk.Declared);
        if (Chunk.Declared >= 0)
            One.OutSize = Chunk.Declared;
        Present = Chunk.Present;
        const QByteArray Bytes = Present < 0 ? One.Packed : One.Packed.left(Present);
        std::vector<std::uint8_t> Narrow(static_cast<std::size_t>(One.OutSize) + 1);
        const auto* In = reinterpret_cast<const std::uint8_t*>(Bytes.constData());
        const std::size_t Decoded = Stored ? static_cast<std::size_t>(Bytes.size())
                                           : WestwoodDecodeCodes(In, static_cast<std::size_t>(Bytes.size()),
                                                                 Narrow.data(), static_cast<std::size_t>(One.OutSize));
        if (Stored)
            std::copy(In, In + Bytes.size(), Narrow.begin());
        QByteArray Wide(2 * One.OutSize, '\0'); // silence after what the codes give
        WidenSamples(Narrow.data(), Decoded, Wide.data());
        Whole += Wide;
        Made.push_back(One);
    }
    const QString Path = FDir.filePath(QStringLiteral("westwood.aud"));
    QVERIFY(WriteFile(Path, AudBytes({.Flags = 0, .Compression = 1}) + WestwoodFixture::Stream(Made, Present)));
    TAudFile File;
    QVERIFY(File.Open(Path.toStdString()));
    AudFillSetFile(&File);
    AudFillSetFormat(Format(TAudCodec::WestwoodAdpcm, 1));

    qsizetype Offset = 0;
    QByteArray First;
    for (std::size_t Index = 0; Index < Calls.size(); ++Index) {
        QByteArray Buffer(BufferSize, Untouched);
        std::int32_t Len = BufferSize;
        const std::uint8_t Result = AudFill(Buffer.data(), Len, Index == 0);
        const QString Call = QStringLiteral("call %1: ").arg(Index + 1);
        QVERIFY2(Result == Calls[Index].Result && Len == Calls[Index].Len,
                 qPrintable(Call + QStringLiteral("result %1 with Len %2").arg(Result).arg(Len)));
        QVERIFY2(Buffer.first(Len) == Whole.mid(Offset, Len), qPrintable(Call + QStringLiteral("wrong samples")));
        QVERIFY2(Buffer.sliced(Len) == QByteArray(BufferSize - Len, Untouched),
                 qPrintable(Call + QStringLiteral("bytes written beyond Len")));
        if (Index == 0)
            First = Buffer;
        Offset += Len;
    }
    QCOMPARE(Offset, Whole.size());

    QByteArray Again(BufferSize, Untouched);
    std::int32_t Len = BufferSize;
    AudFill(Again.data(), Len, true);
    QCOMPARE(Again, First);
}

void TestAudFill::restartRepeatsFirstCall_data()
{
    using AudBuilder::TChunk;
    QTest::addColumn<std::vector<TChunk>>("Chunks");
    QTest::addColumn<int>("LastLen");
    QTest::newRow("full chunks") << AudBuilder::FullChunks(20, 100) << 8592;
    // The first call ends inside the eighth 1024-byte chunk.
    std::vector<TChunk> Split(11, TChunk{1024, -1, -1});
    Split.front() = {512, -1, -1};
    Split.push_back({100, -1, -1});
    QTest::newRow("a chunk split between the calls") << Split << 10640;
}

void TestAudFill::restartRepeatsFirstCall()
{
    QFETCH(std::vector<AudBuilder::TChunk>, Chunks);
    QFETCH(int, LastLen);
    TAudFile File;
    QVERIFY(File.Open(
        WriteAud(QStringLiteral("restart.aud"), AudBuilder::Build({.Chunks = Chunks, .Seed = 7})).toStdString()));
    AudFillSetFile(&File);

    auto Fill = [](bool Restart, std::int32_t& Len) {
        QByteArray Buffer(BufferSize, Untouched);
        Len = BufferSize;
        AudFill(Buffer.data(), Len, Restart);
        return Buffer;
    };
    std::int32_t Len = 0;
    const QByteArray First = Fill(true, Len);
    const QByteArray Second = Fill(false, Len);
    QCOMPARE(Len, LastLen); // the end

    QCOMPARE(Fill(true, Len), First);
    QCOMPARE(Fill(false, Len), Second);
    QCOMPARE(Fill(true, Len), First);
    QCOMPARE(Fill(true, Len), First);
    QCOMPARE(Fill(false, Len), Second);
}

void TestAudFill::readFailuresRaise_data()
{
    QTest::addColumn<QString>("Path");
    QTest::addColumn<bool>("SetFile");
    QTest::addColumn<QString>("Reason");
    QTest::newRow("no file set") << QString() << false << QStringLiteral("no file is open");
    QTest::newRow("file not open") << QString() << true << QStringLiteral("no file is open");
    QTest::newRow("a directory") << FDir.path() << true << QStringLiteral("Is a directory");
}

void TestAudFill::readFailuresRaise()
{
    QFETCH(QString, Path);
    QFETCH(bool, SetFile);
    QFETCH(QString, Reason);

    TAudFile File;
    if (!Path.isEmpty())
        QVERIFY(File.Open(Path.toStdString()));
    AudFillSetFile(SetFile ? &File : nullptr);
    QByteArray Buffer(BufferSize, Untouched);
    std::int32_t Len = BufferSize;
    try {
        AudFill(Buffer.data(), Len, true);
        QFAIL("no EInOutError raised");
    } catch (const EInOutError& Error) {
        QVERIFY2(QString::fromUtf8(Error.what()).contains(Reason), Error.what());
    }
    QCOMPARE(Buffer, QByteArray(BufferSize, Untouched));
}

void TestAudFill::failedRestartKeepsDecoderState()
{
    const AudBuilder::TAud Aud = AudBuilder::Build({.Chunks = AudBuilder::FullChunks(32), .Seed = 3});
    const QByteArray Whole = QByteArray::fromStdString(AudBuilder::Decoded(Aud.Codes));
    TAudFile File;
    QVERIFY(File.Open(WriteAud(QStringLiteral("state.aud"), Aud).toStdString()));
    QByteArray Buffer(BufferSize, Untouched);
    std::int32_t Len = BufferSize;
    AudFillSetFile(&File);
    AudFill(Buffer.data(), Len, true);

    TAudFile Closed;
    AudFillSetFile(&Closed);
    QVERIFY_THROWS_EXCEPTION(EInOutError, AudFill(Buffer.data(), Len, true));

    // Back on the open file, whose position the failed call never moved, the stream
    // goes on as if the failed call had not been made.
    AudFillSetFile(&File);
    Len = BufferSize;
    QCOMPARE(AudFill(Buffer.data(), Len, false), frMore);
    QCOMPARE(Buffer, Whole.mid(BufferSize, BufferSize));
}

// The bytes of every call of one pass, from a restart to the first call that does not
// return frMore; false when a call writes beyond the Len it returns.
bool PlayPass(QByteArray& Played, int MaxCalls = 1000)
{
    Played.clear();
    for (int Call = 0; Call < MaxCalls; ++Call) {
        QByteArray Buffer(BufferSize, Untouched);
        std::int32_t Len = BufferSize;
        const std::uint8_t Result = AudFill(Buffer.data(), Len, Call == 0);
        if (Len < 0 || Len > BufferSize || Buffer.sliced(Len) != QByteArray(BufferSize - Len, Untouched))
            return false;
        Played += Buffer.first(Len);
        if (Result != frMore)
            return true;
    }
    return false;
}

void TestAudFill::startsGiveTheTail_data()
{
    using AudBuilder::TChunk;
    QTest::addColumn<QString>("Path");
    QTest::addColumn<TAudFormat>("Format");

    const TAudFormat Mono = Format(TAudCodec::ImaAdpcm, 1);
    const TAudFormat Stereo = Format(TAudCodec::ImaAdpcm, 2);
    // Two and a half calls of full chunks (1024 codes each), then a short one.
    const QString Full = WriteAud(
        QStringLiteral("full.aud"),
        AudBuilder::Build({.Chunks = AudBuilder::FullChunks(40, 300), .Packed = PackedTone(42000, 97.3, 1)}));
    QTest::newRow("IMA mono, full chunks") << Full << Mono;
    QTest::newRow("IMA stereo, full chunks") << Full << Stereo;
    // Chunks of 3072 codes: every call ends inside one, the next call taking its rest.
    const QString Split = WriteAud(
        QStringLiteral("split.aud"),
        AudBuilder::Build({.Chunks = std::vector<TChunk>(12, TChunk{1536}), .Packed = PackedTone(37000, 61.7, 2)}));
    QTest::newRow("IMA mono, chunks split between calls") << Split << Mono;
    QTest::newRow("IMA stereo, chunks split between calls") << Split << Stereo;
    // The last chunk declares more than its codes give: silence after its samples.
    std::vector<TChunk> Short(20, TChunk{1024});
    Short.push_back({512, 2048, 100});
    const QString Gap = WriteAud(QStringLiteral("gap.aud"),
                                 AudBuilder::Build({.Chunks = Short, .Packed = PackedTone(42000, 150.1, 3)}));
    QTest::newRow("IMA mono, a chunk cut short") << Gap << Mono;

    // Westwood ADPCM: chunks of every kind, one of them longer than two calls.
    std::minstd_rand Random(31);
    std::vector<WestwoodFixture::TChunk> Chunks = WestwoodFixture::RandomChunks(32, 20);
    Chunks.push_back(WestwoodFixture::CodedChunk(Random, 60000));
    for (const auto& Chunk : WestwoodFixture::RandomChunks(33, 10))
        Chunks.push_back(Chunk);
    const QString Westwood = FDir.filePath(QStringLiteral("westwood-starts.aud"));
    QVERIFY(WriteFile(Westwood, AudBytes({.Flags = 0, .Compression = 1}) + WestwoodFixture::Stream(Chunks)));
    QTest::newRow("Westwood ADPCM") << Westwood << Format(TAudCodec::WestwoodAdpcm, 1);

    // The game files lie beside the source tree, or beside the folder of work trees.
    for (const char* Shared : {"/../shared/realworld/", "/../../shared/realworld/"}) {
        const QString Game = QStringLiteral(SONOREL_SOURCE_DIR) + QLatin1String(Shared)
            + QStringLiteral("cnc_maps_gdi06_rain-ambient.aud");
        if (QFile::exists(Game)) {
            QTest::newRow("a game file") << Game << Mono;
            break;
        }
    }
}

void TestAudFill::startsGiveTheTail()
{
    QFETCH(QString, Path);
    QFETCH(TAudFormat, Format);
    TAudFile File;
    QVERIFY(File.Open(Path.toStdString()));
    AudFillSetFile(&File);
    AudFillSetFormat(Format);
    QByteArray Whole;
    QVERIFY(PlayPass(Whole));
    const auto Size = static_cast<std::int32_t>(Whole.size());
    const std::int32_t Frame = 2 * Format.Channels;
    QVERIFY(Size > 2 * BufferSize + 5000);

    const std::int32_t Starts[] = {
        0,
        100,                   // inside the first chunk (and a stereo group)
        2048,                  // a chunk boundary of full chunks
        2054,                  // not on a frame of stereo
        BufferSize,            // where the second call begins
        BufferSize + 6146,     // inside the second call
        2 * BufferSize + 1000, // inside the third
        Size - Frame,          // the last sample
        Size,                  // the end
        Size + 1000,
        -5,
    };
    // First from what the pass above marked as it played; then, after the format is set
    // again, from nothing, the first start beyond the first calls marking its way there
    // and the later ones going on from the marks it left; then with the marking thread
    // at work at the same time; then from what it marked alone.
    constexpr std::size_t Count = std::size(Starts);
    for (std::size_t Round = 0; Round < 4; ++Round) {
        if (Round > 0)
            AudFillSetFormat(Format);
        if (Round > 1)
            AudFillMarkAhead();
        if (Round == 3)
            QTRY_VERIFY_WITH_TIMEOUT(!AudFillMarking(), 30000);
        for (std::size_t Index = 0; Index < Count; ++Index) {
            const std::int32_t Start = Starts[Round == 1 ? (Index + 6) % Count : Index];
            const QString What = QStringLiteral("round %1, start %2 of %3").arg(Round).arg(Start).arg(Size);
            AudFillSetStart(Start);
            QByteArray Played;
            QVERIFY2(PlayPass(Played), qPrintable(What + QStringLiteral(": bytes beyond Len, or no end")));
            const std::int32_t From = std::max(Start, 0) / Frame * Frame;
            QVERIFY2(Played == Whole.mid(From), qPrintable(What + QStringLiteral(": %1 bytes").arg(Played.size())));
        }
    }
    // The start is spent: the next pass begins at the first sample.
    QByteArray Again;
    QVERIFY(PlayPass(Again));
    QCOMPARE(Again, Whole);
}

void TestAudFill::newFileForgetsMarks()
{
    const AudBuilder::TAud Old
        = AudBuilder::Build({.Chunks = AudBuilder::FullChunks(40), .Packed = PackedTone(41000, 97.3, 4)});
    const AudBuilder::TAud New
        = AudBuilder::Build({.Chunks = AudBuilder::FullChunks(40), .Packed = PackedTone(41000, 113.9, 5)});
    const QString OldPath = WriteAud(QStringLiteral("old.aud"), Old);
    const QString NewPath = WriteAud(QStringLiteral("new.aud"), New);
    TAudFile File;
    QVERIFY(File.Open(OldPath.toStdString()));
    AudFillSetFile(&File);
    AudFillSetFormat(Format(TAudCodec::ImaAdpcm, 1));
    QByteArray Played;
    QVERIFY(PlayPass(Played));
    AudFillSetStart(3 * BufferSize / 2);
    QVERIFY(PlayPass(Played)); // the old file marked to its end

    QVERIFY(File.Open(NewPath.toStdString()));
    AudFillSetFormat(Format(TAudCodec::ImaAdpcm, 1));
    AudFillSetStart(3 * BufferSize / 2);
    QVERIFY(PlayPass(Played));
    const QByteArray Whole = QByteArray::fromStdString(AudBuilder::Decoded(New.Codes));
    QCOMPARE(Played, Whole.mid(3 * BufferSize / 2));
}

void TestAudFill::allocatesNothing_data()
{
    QTest::addColumn<int>("Codec");
    QTest::addColumn<int>("Channels");
    QTest::newRow("IMA ADPCM, mono") << int(TAudCodec::ImaAdpcm) << 1;
    QTest::newRow("IMA ADPCM, stereo") << int(TAudCodec::ImaAdpcm) << 2;
    QTest::newRow("Westwood ADPCM") << int(TAudCodec::WestwoodAdpcm) << 1;
}

void TestAudFill::allocatesNothing()
{
#ifdef AUD_FILL_NO_COUNTING
    QSKIP("allocations cannot be counted under ThreadSanitizer");
#endif
    QFETCH(int, Codec);
    QFETCH(int, Channels);
    using AudBuilder::TChunk;
    std::vector<TChunk> Chunks(20, TChunk{1024, -1, -1});
    Chunks.push_back({512, 2048, 100});
    QByteArray Bytes = QByteArray::fromStdString(AudBuilder::Build({.Chunks = Chunks}).Bytes);
    if (Codec == int(TAudCodec::WestwoodAdpcm)) {
        // 40000 samples: the same three calls.
        std::minstd_rand Random(4);
        Bytes = AudBytes({.Flags = 0, .Compression = 1})
            + WestwoodFixture::Stream(
                    {WestwoodFixture::CodedChunk(Random, 30000), WestwoodFixture::StoredChunk(Random, 10000)});
    }
    const QString Path = FDir.filePath(QStringLiteral("alloc.aud"));
    QVERIFY(WriteFile(Path, Bytes));
    TAudFile File;
    QVERIFY(File.Open(Path.toStdString()));
    AudFillSetFile(&File);
    AudFillSetFormat(Format(static_cast<TAudCodec>(Codec), Channels));
    QByteArray Buffer(BufferSize, '\0');

    int Calls = 0;
    std::uint8_t Result = frMore;
    Allocations = 0;
    Counting = true;
    for (bool Restart = true; Result == frMore; Restart = false, ++Calls) {
        std::int32_t Len = BufferSize;
        Result = AudFill(Buffer.data(), Len, Restart);
    }
    Counting = false;
    QCOMPARE(Calls, 3);
    QCOMPARE(Allocations.load(), 0L);

    // The counter does see allocations, so the zero above means something.
    Counting = true;
    ::operator delete(::operator new(16));
    Counting = false;
    QCOMPARE(Allocations.load(), 1L);
}

QTEST_APPLESS_MAIN(TestAudFill)
#include "tst_AudFill.moc"
