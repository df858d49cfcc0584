#include "TestFiles.h"

#include "aud/AudFile.h"
#include "aud/AudHeader.h"

#include <QTemporaryDir>
#include <QTest>

class TestAudHeader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Every header field is taken from its own bytes, little-endian; sizes are signed.
    void UnpacksHeaderFields_data();
    void UnpacksHeaderFields();
    // Chunk header fields are little-endian and the spare bytes are kept as they stand.
    void UnpacksChunkHeader();
    // A file is taken when its compression is 99 or its flags are 2, whatever else.
    void AcceptsByCompressionOrFlags_data();
    void AcceptsByCompressionOrFlags();
    // Fewer than 12 bytes is no header and leaves the caller's header as it was; 12
    // bytes are enough, and the header is read from the start wherever the file was.
    void ReadsHeaderOnlyWhenComplete_data();
    void ReadsHeaderOnlyWhenComplete();

private:
    QTemporaryDir FDir;
};

void TestAudHeader::initTestCase() { QVERIFY(FDir.isValid()); }

void TestAudHeader::UnpacksHeaderFields_data()
{
    QTest::addColumn<QByteArray>("Bytes");
    QTest::addColumn<int>("Frequency");
    QTest::addColumn<int>("DataSize");
    QTest::addColumn<int>("OutputSize");
    QTest::addColumn<int>("Flags");
    QTest::addColumn<int>("Compression");

    QTest::newRow("typical game file") << QByteArray::fromHex("2256d2560000885801000263") << 22050 << 22226 << 88200
                                       << 2 << 99;
    QTest::newRow("every byte distinct") << QByteArray::fromHex("0102030405060708090a0b0c") << 0x0201 << 0x06050403
                                         << 0x0a090807 << 0x0b << 0x0c;
    QTest::newRow("sizes of 2^31 and more are negative")
        << QByteArray::fromHex("ffff00000080ffffffff0300") << 65535 << -2147483647 - 1 << -1 << 3 << 0;
}

void TestAudHeader::UnpacksHeaderFields()
{
    QFETCH(QByteArray, Bytes);
    std::array<std::uint8_t, AudHeaderSize> Raw{};
    std::memcpy(Raw.data(), Bytes.constData(), Raw.size());

    const AudHeader Header = AudHeaderFromBytes(Raw);
    QTEST(int(Header.Frequency), "Frequency");
    QTEST(Header.DataSize, "DataSize");
    QTEST(Header.OutputSize, "OutputSize");
    QTEST(int(Header.Flags), "Flags");
    QTEST(int(Header.Compression), "Compression");
}

void TestAudHeader::UnpacksChunkHeader()
{
    const ChunkHeader Chunk = ChunkHeaderFromBytes({0x00, 0x02, 0x00, 0x08, 0xAF, 0xDE, 0x12, 0x34});
    QCOMPARE(Chunk.PackedSize, 512);
    QCOMPARE(Chunk.UnpackedSize, 2048);
    QCOMPARE(Chunk.Spare, (std::array<std::uint8_t, 4>{0xAF, 0xDE, 0x12, 0x34}));
}

void TestAudHeader::AcceptsByCompressionOrFlags_data()
{
    QTest::addColumn<int>("Flags");
    QTest::addColumn<int>("Compression");
    QTest::addColumn<bool>("Accepted");
    QTest::newRow("flags 2, compression 99") << 2 << 99 << true;
    QTest::newRow("compression 99 with flags 3") << 3 << 99 << true;
    QTest::newRow("compression 99 with flags 0") << 0 << 99 << true;
    QTest::newRow("flags 2 with compression 1") << 2 << 1 << true;
    QTest::newRow("flags 0, compression 1") << 0 << 1 << false;
    QTest::newRow("flags 1, compression 98") << 1 << 98 << false;
}

void TestAudHeader::AcceptsByCompressionOrFlags()
{
    QFETCH(int, Flags);
    QFETCH(int, Compression);
    AudHeader Header;
    Header.Flags = static_cast<std::uint8_t>(Flags);
    Header.Compression = static_cast<std::uint8_t>(Compression);
    // Sizes and rate play no part.
    Header.Frequency = 11025;
    Header.DataSize = -5;
    Header.OutputSize = 0;
    QTEST(IsAudHeaderAccepted(Header), "Accepted");
}

void TestAudHeader::ReadsHeaderOnlyWhenComplete_data()
{
    QTest::addColumn<QByteArray>("Contents");
    QTest::addColumn<bool>("Read");
    const QByteArray Header = AudBytes({.DataSize = 0, .OutputSize = 44100});
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("11 bytes") << Header.left(11) << false;
    QTest::newRow("exactly 12 bytes") << Header << true;
    QTest::newRow("header and chunks") << AudBytes(
        {.DataSize = 0, .OutputSize = 44100, .Chunks = AudBuilder::FullChunks(2)})
                                       << true;
}

void TestAudHeader::ReadsHeaderOnlyWhenComplete()
{
    QFETCH(QByteArray, Contents);
    QFETCH(bool, Read);
    const QString Path = FDir.filePath(QStringLiteral("header.aud"));
    QVERIFY(WriteFile(Path, Contents));

    TAudFile File;
    QVERIFY(File.Open(Path.toStdString()));
    char Skip[5];
    File.Read(Skip, sizeof Skip); // the header is read from the start all the same
    AudHeader Header;
    Header.Frequency = 1234;
    QCOMPARE(ReadAudHeader(File, Header), Read);
    QCOMPARE(int(Header.Frequency), Read ? 22050 : 1234);
    if (Read) {
        QCOMPARE(Header.OutputSize, 44100);
        QVERIFY(IsAudHeaderAccepted(Header));
    }
}

QTEST_APPLESS_MAIN(TestAudHeader)
#include "tst_AudHeader.moc"
