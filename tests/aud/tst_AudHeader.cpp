/*
 * Checks how raw AUD bytes become a header, a chunk header and a playing format, and when a header
 * is taken or refused. Most tests are pairs: the function ending in _data fills a table, and Qt
 * Test then runs its partner once for each row, which fetches the columns by name and type.
 * Unpacking, acceptance and format are tested on values in memory. Only the last test goes through
 * a real file, written to the temporary folder that the tests share.
 */
#include "TestFiles.h"

#include "aud/AudFile.h"
#include "aud/AudFormat.h"
#include "aud/AudHeader.h"

#include <QTemporaryDir>
#include <QTest>

class TestAudHeader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Every header field is taken from its own bytes, little-endian; sizes are signed.
    void unpacksHeaderFields_data();
    void unpacksHeaderFields();
    // Chunk header fields are little-endian and the spare bytes are kept as they stand.
    void unpacksChunkHeader();
    // A file is taken when its compression is 99 or 1 or its flags are 2, whatever else.
    void acceptsByCompressionOrFlags_data();
    void acceptsByCompressionOrFlags();
    // The header decides the codec, the channels and the rate it plays at.
    void formatFromHeader_data();
    void formatFromHeader();
    // Fewer than 12 bytes is no header and leaves the caller's header as it was; 12
    // bytes are enough, and the header is read from the start wherever the file was.
    void readsHeaderOnlyWhenComplete_data();
    void readsHeaderOnlyWhenComplete();

private:
    // Created with the test object and removed, with the files in it, when that object is
    // destroyed.
    QTemporaryDir FDir;
};

// Qt Test runs this before the other tests and skips them if it fails, so they may rely on the
// folder.
void TestAudHeader::initTestCase() { QVERIFY(FDir.isValid()); }

void TestAudHeader::unpacksHeaderFields_data()
{
    // Each row must hold at least 12 bytes, as the test copies that many without looking at the
    // length.
    QTest::addColumn<QByteArray>("Bytes");
    QTest::addColumn<int>("Frequency");
    QTest::addColumn<int>("DataSize");
    QTest::addColumn<int>("OutputSize");
    QTest::addColumn<int>("Flags");
    QTest::addColumn<int>("Compression");

    QTest::newRow("typical game file") << QByteArray::fromHex("2256d2560000885801000263") << 22050 << 22226 << 88200
                                       << 2 << 99;
    // No value occurs twice, so a field read from a wrong offset or in the wrong byte order shows:
    // 01 02 must give 0x0201, not 0x0102.
    QTest::newRow("every byte distinct") << QByteArray::fromHex("0102030405060708090a0b0c") << 0x0201 << 0x06050403
                                         << 0x0a090807 << 0x0b << 0x0c;
    // The bytes 00 00 00 80 are 0x80000000, the lowest 32-bit value. It is written as -2147483647
    // - 1 because 2147483648 does not fit an int, and a wider type would not match the column.
    QTest::newRow("sizes of 2^31 and more are negative")
        << QByteArray::fromHex("ffff00000080ffffffff0300") << 65535 << -2147483647 - 1 << -1 << 3 << 0;
}

void TestAudHeader::unpacksHeaderFields()
{
    QFETCH(QByteArray, Bytes);
    std::array<std::uint8_t, AudHeaderSize> Raw{};
    std::memcpy(Raw.data(), Bytes.constData(), Raw.size());

    const AudHeader Header = AudHeaderFromBytes(Raw);
    // QTEST looks the column up under the type of its first argument, so fields that are not int
    // are converted to match the int columns.
    QTEST(int(Header.Frequency), "Frequency");
    QTEST(Header.DataSize, "DataSize");
    QTEST(Header.OutputSize, "OutputSize");
    QTEST(int(Header.Flags), "Flags");
    QTEST(int(Header.Compression), "Compression");
}

void TestAudHeader::unpacksChunkHeader()
{
    // Low byte first: 00 02 is 0x0200, or 512, and 00 08 is 0x0800, or 2048.
    const ChunkHeader Chunk = ChunkHeaderFromBytes({0x00, 0x02, 0x00, 0x08, 0xAF, 0xDE, 0x12, 0x34});
    QCOMPARE(Chunk.PackedSize, 512);
    QCOMPARE(Chunk.UnpackedSize, 2048);
    // The outer parentheses keep the macro from splitting the braced list at its commas.
    QCOMPARE(Chunk.Spare, (std::array<std::uint8_t, 4>{0xAF, 0xDE, 0x12, 0x34}));
}

void TestAudHeader::acceptsByCompressionOrFlags_data()
{
    QTest::addColumn<int>("Flags");
    QTest::addColumn<int>("Compression");
    QTest::addColumn<bool>("Accepted");
    QTest::newRow("flags 2, compression 99") << 2 << 99 << true;
    QTest::newRow("compression 99 with flags 3") << 3 << 99 << true;
    QTest::newRow("compression 99 with flags 0") << 0 << 99 << true;
    QTest::newRow("flags 2 with compression 1") << 2 << 1 << true;
    QTest::newRow("flags 0, compression 1") << 0 << 1 << true;
    QTest::newRow("flags 1, compression 98") << 1 << 98 << false;
    QTest::newRow("flags 0, compression 0") << 0 << 0 << false;
    // Flags 3 has the bit of value 2 set and is still refused: the flags must equal 2, not merely
    // contain it.
    QTest::newRow("flags 3, compression 2") << 3 << 2 << false;
}

void TestAudHeader::acceptsByCompressionOrFlags()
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

void TestAudHeader::formatFromHeader_data()
{
    QTest::addColumn<int>("Flags");
    QTest::addColumn<int>("Compression");
    QTest::addColumn<int>("Frequency");
    QTest::addColumn<bool>("Westwood");
    QTest::addColumn<int>("Channels");
    QTest::addColumn<int>("Rate");
    QTest::addColumn<int>("FileByteRate");

    QTest::newRow("game file: IMA, mono, 22050 Hz") << 2 << 99 << 22050 << false << 1 << 22050 << 44100;
    QTest::newRow("FFmpeg stereo: flags 3") << 3 << 99 << 44100 << false << 2 << 44100 << 176400;
    QTest::newRow("flags 1 is stereo too") << 1 << 99 << 11025 << false << 2 << 11025 << 44100;
    QTest::newRow("compression 99, flags 0: mono") << 0 << 99 << 11025 << false << 1 << 11025 << 22050;
    // Compression 1 alone does not mean Westwood ADPCM; with flags 2 the codec is IMA.
    QTest::newRow("flags 2 with compression 1: IMA") << 2 << 1 << 22050 << false << 1 << 22050 << 44100;
    // One byte per sample in the file, so 22050 bytes a second, where IMA mono at this rate counts
    // 44100.
    QTest::newRow("Westwood ADPCM: 8-bit mono") << 0 << 1 << 22050 << true << 1 << 22050 << 22050;
    QTest::newRow("Westwood ADPCM ignores the stereo bit") << 1 << 1 << 11025 << true << 1 << 11025 << 11025;
    QTest::newRow("rate 0 plays at 22050 Hz") << 2 << 99 << 0 << false << 1 << 22050 << 44100;
    // 999 and 1000 pin the lowest rate played as given. The fallback keeps the channels: 22050 * 2
    // channels * 2 bytes = 88200.
    QTest::newRow("rate 999 plays at 22050 Hz") << 3 << 99 << 999 << false << 2 << 22050 << 88200;
    QTest::newRow("rate 1000 is played") << 2 << 99 << 1000 << false << 1 << 1000 << 2000;
    QTest::newRow("rate 65535 is played") << 0 << 1 << 65535 << true << 1 << 65535 << 65535;
}

void TestAudHeader::formatFromHeader()
{
    QFETCH(int, Flags);
    QFETCH(int, Compression);
    QFETCH(int, Frequency);
    AudHeader Header;
    Header.Flags = static_cast<std::uint8_t>(Flags);
    Header.Compression = static_cast<std::uint8_t>(Compression);
    Header.Frequency = static_cast<std::uint16_t>(Frequency);
    QVERIFY(IsAudHeaderAccepted(Header));

    const TAudFormat Format = AudFormatOf(Header);
    QTEST(Format.Codec == TAudCodec::WestwoodAdpcm, "Westwood");
    QTEST(Format.Channels, "Channels");
    QTEST(Format.SampleRate, "Rate");
    QTEST(Format.FileByteRate(), "FileByteRate");
    // Output is 16-bit for either codec, so Westwood ADPCM at 22050 Hz gives 44100 bytes a second,
    // twice its file rate.
    QCOMPARE(Format.OutputByteRate(), Format.SampleRate * Format.Channels * 2);
}

void TestAudHeader::readsHeaderOnlyWhenComplete_data()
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

void TestAudHeader::readsHeaderOnlyWhenComplete()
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
    // A mark that no row's file contains: if it is still there after a refused read, the frequency
    // was not touched, even with 11 of the 12 bytes present.
    Header.Frequency = 1234;
    QCOMPARE(ReadAudHeader(File, Header), Read);
    QCOMPARE(int(Header.Frequency), Read ? 22050 : 1234);
    if (Read) {
        QCOMPARE(Header.OutputSize, 44100);
        QVERIFY(IsAudHeaderAccepted(Header));
    }
}

// No application object is created, so a test that needs one or its event loop cannot run under
// this macro.
QTEST_APPLESS_MAIN(TestAudHeader)
#include "tst_AudHeader.moc"
