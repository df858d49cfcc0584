#include "AudBuilder.h"
#include "TestFiles.h"

#include "aud/AudFile.h"
#include "aud/AudFill.h"
#include "aud/InOutError.h"
#include "stream/FillProc.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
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

} // namespace

Q_DECLARE_METATYPE(std::vector<AudBuilder::TChunk>)
Q_DECLARE_METATYPE(std::vector<TCall>)

class TestAudFill : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    // Each call reports the declared sizes of the chunks it read and decodes the codes
    // that follow on from the previous call, so the calls together equal the stream
    // decoded whole; declared bytes without samples are silence, and nothing beyond
    // them is written.
    void CallSequences_data();
    void CallSequences();
    // A restart, whether after the end or in the middle, repeats the first call.
    void RestartRepeatsFirstCall_data();
    void RestartRepeatsFirstCall();
    // A fill that cannot read raises EInOutError and leaves the buffer untouched.
    void ReadFailuresRaise_data();
    void ReadFailuresRaise();
    // A restart whose positioning fails leaves the decoder state as it was.
    void FailedRestartKeepsDecoderState();
    // A fill allocates no memory.
    void AllocatesNothing();

private:
    QString WriteAud(const QString& Name, const AudBuilder::TAud& Aud);

    QTemporaryDir FDir;
    QByteArray FBuffer;
};

void TestAudFill::initTestCase() { QVERIFY(FDir.isValid()); }

void TestAudFill::cleanup() { AudFillSetFile(nullptr); }

QString TestAudFill::WriteAud(const QString& Name, const AudBuilder::TAud& Aud)
{
    const QString Path = FDir.filePath(Name);
    if (!WriteFile(Path, QByteArray::fromStdString(Aud.Bytes)))
        return {};
    return Path;
}

void TestAudFill::CallSequences_data()
{
    using AudBuilder::FullChunks;
    using AudBuilder::TChunk;
    QTest::addColumn<std::vector<TChunk>>("Chunks");
    QTest::addColumn<std::vector<TCall>>("Calls");

    auto With = [](std::vector<TChunk> Chunks, std::initializer_list<TChunk> More) {
        Chunks.insert(Chunks.end(), More);
        return Chunks;
    };

    QTest::newRow("no chunks") << std::vector<TChunk>{} << std::vector<TCall>{{frEnd, 0, 0}};
    QTest::newRow("32 full chunks") << FullChunks(
        32) << std::vector<TCall>{{frMore, 32768, 16384}, {frMore, 32768, 16384}, {frEnd, 0, 0}};
    QTest::newRow("20 full chunks and a 100-byte chunk")
        << With(FullChunks(20), {{100, 400, -1}}) << std::vector<TCall>{{frMore, 32768, 16384}, {frEnd, 8592, 4296}};
    QTest::newRow("3 full chunks") << FullChunks(3) << std::vector<TCall>{{frEnd, 6144, 3072}};
    QTest::newRow("last chunk cut short by the end of the file")
        << With(FullChunks(2), {{512, 2048, 300}}) << std::vector<TCall>{{frEnd, 6144, 2648}};
    QTest::newRow("chunk header with no packed bytes at the end")
        << With(FullChunks(3), {{512, 2048, 0}}) << std::vector<TCall>{{frEnd, 8192, 3072}};
    QTest::newRow("PackedSize 0 in the middle")
        << With(FullChunks(2), {{0, 2048, 0}, {512, 2048, -1}}) << std::vector<TCall>{{frEnd, 6144, 2048}};
    QTest::newRow("PackedSize 0 completing the length asked")
        << With(FullChunks(15), {{0, 2048, 0}}) << std::vector<TCall>{{frMore, 32768, 15360}, {frEnd, 0, 0}};
    QTest::newRow("last chunk declaring 2 bytes more than its codes")
        << With(FullChunks(3), {{100, 402, -1}}) << std::vector<TCall>{{frEnd, 6546, 3272}};
    QTest::newRow("last chunk declaring 2 bytes less than its codes")
        << With(FullChunks(3), {{100, 398, -1}}) << std::vector<TCall>{{frEnd, 6542, 3272}};
    QTest::newRow("declared sizes above the length asked")
        << std::vector<TChunk>(16, TChunk{512, 4096, -1}) << std::vector<TCall>{{frEnd, 32768, 16384}};
    QTest::newRow("chunks of 1024 packed bytes")
        << With(std::vector<TChunk>(17, TChunk{1024, -1, -1}), {{100, -1, -1}})
        << std::vector<TCall>{{frMore, 32768, 16384}, {frMore, 32768, 16384}, {frEnd, 4496, 2248}};
    QTest::newRow("chunks of 4096 packed bytes")
        << std::vector<TChunk>(5, TChunk{4096, -1, -1})
        << std::vector<TCall>{{frMore, 32768, 16384}, {frMore, 32768, 16384}, {frEnd, 16384, 8192}};
    QTest::newRow("large chunk cut short by the end of the file")
        << std::vector<TChunk>{{1024, -1, -1}, {2048, -1, 700}} << std::vector<TCall>{{frEnd, 12288, 3448}};
    QTest::newRow("large chunk of an odd size ends the data")
        << std::vector<TChunk>{{1024, -1, -1}, {700, -1, -1}, {512, -1, -1}} << std::vector<TCall>{{frEnd, 6896, 3448}};
    // Six chunks of 3072 codes: the sixth has room for only 1024 of them, and the next
    // call begins with its other 2048.
    QTest::newRow("chunk split between calls") << std::vector<TChunk>(6, TChunk{1536, -1, -1})
                                               << std::vector<TCall>{{frMore, 32768, 16384}, {frEnd, 4096, 2048}};
    QTest::newRow("512 then 1024") << With({{512, -1, -1}},
                                           {{1024, -1, -1},
                                            {1024, -1, -1},
                                            {1024, -1, -1},
                                            {1024, -1, -1},
                                            {1024, -1, -1},
                                            {1024, -1, -1},
                                            {1024, -1, -1},
                                            {1024, -1, -1}})
                                   << std::vector<TCall>{{frMore, 32768, 16384}, {frEnd, 2048, 1024}};
    QTest::newRow("chunk spanning three calls")
        << std::vector<TChunk>{{1024, -1, -1}, {15872, -1, -1}, {512, -1, -1}}
        << std::vector<TCall>{{frMore, 32768, 16384}, {frMore, 32768, 16384}, {frEnd, 4096, 2048}};
    // A split chunk counts 4 bytes per packed byte taken, then the rest of its size.
    QTest::newRow("split chunk declaring less than its codes")
        << With(std::vector<TChunk>(5, TChunk{1536, -1, -1}), {{1536, 5000, -1}})
        << std::vector<TCall>{{frMore, 32768, 16384}, {frEnd, 2952, 2048}};
    QTest::newRow("split chunk declaring less than its first part")
        << With(std::vector<TChunk>(5, TChunk{1536, -1, -1}), {{1536, 1000, -1}})
        << std::vector<TCall>{{frEnd, 31720, 16384}};
    QTest::newRow("split chunk cut short by the end of the file")
        << With(std::vector<TChunk>(5, TChunk{1536, -1, -1}), {{1536, -1, 1200}})
        << std::vector<TCall>{{frMore, 32768, 16384}, {frEnd, 4096, 1376}};
    QTest::newRow("split last chunk of an odd size") << With(FullChunks(15), {{700, -1, -1}, {512, -1, -1}})
                                                     << std::vector<TCall>{{frMore, 32768, 16384}, {frEnd, 752, 376}};
}

void TestAudFill::CallSequences()
{
    QFETCH(std::vector<AudBuilder::TChunk>, Chunks);
    QFETCH(std::vector<TCall>, Calls);

    const AudBuilder::TAud Aud = AudBuilder::Build({.Chunks = Chunks});
    const QByteArray Whole = QByteArray::fromStdString(AudBuilder::Decoded(Aud.Codes));
    TAudFile File;
    QVERIFY(File.Open(WriteAud(QStringLiteral("calls.aud"), Aud).toStdString()));
    AudFillSetFile(&File);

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

void TestAudFill::RestartRepeatsFirstCall_data()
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

void TestAudFill::RestartRepeatsFirstCall()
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

void TestAudFill::ReadFailuresRaise_data()
{
    QTest::addColumn<QString>("Path");
    QTest::addColumn<bool>("SetFile");
    QTest::addColumn<QString>("Reason");
    QTest::newRow("no file set") << QString() << false << QStringLiteral("no file is open");
    QTest::newRow("file not open") << QString() << true << QStringLiteral("no file is open");
    QTest::newRow("a directory") << FDir.path() << true << QStringLiteral("Is a directory");
}

void TestAudFill::ReadFailuresRaise()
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

void TestAudFill::FailedRestartKeepsDecoderState()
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

void TestAudFill::AllocatesNothing()
{
#ifdef AUD_FILL_NO_COUNTING
    QSKIP("allocations cannot be counted under ThreadSanitizer");
#endif
    using AudBuilder::TChunk;
    std::vector<TChunk> Chunks(20, TChunk{1024, -1, -1});
    Chunks.push_back({512, 2048, 100});
    TAudFile File;
    QVERIFY(File.Open(WriteAud(QStringLiteral("alloc.aud"), AudBuilder::Build({.Chunks = Chunks})).toStdString()));
    AudFillSetFile(&File);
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
