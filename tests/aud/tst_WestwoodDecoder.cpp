#include "aud/WestwoodDecoder.h"

#include <QTest>

#include <vector>

class TestWestwoodDecoder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Known codes, one or two of each kind, decode to known samples; decoding stops
    // before a code that needs more samples or bytes than are left. (A stored chunk
    // never reaches the decoder: the reader's suite, tst_AudFill, plays those.)
    void decodesKnownCodes_data();
    void decodesKnownCodes();
    // 8-bit samples widen to 16 bits as (u - 128) * 256, low byte first.
    void widensSamples();
};

void TestWestwoodDecoder::decodesKnownCodes_data()
{
    QTest::addColumn<QByteArray>("Packed");
    QTest::addColumn<int>("OutSize");
    QTest::addColumn<QByteArray>("Expected");

    const auto Hex = [](const char* Text) { return QByteArray::fromHex(Text); };
    // E4 holds the 2-bit steps 0, 1, 2, 3 (low bits first): -2, -1, 0, +1 from 128.
    QTest::newRow("2-bit steps") << Hex("00e4") << 4 << Hex("7e7d7d7e");
    // F0: -9 then +8; 87: -1 then 0.
    QTest::newRow("4-bit steps") << Hex("41f087") << 4 << Hex("777f7e7e");
    // AF: +15; B0: -16; C1: the current sample twice more.
    QTest::newRow("5-bit deltas, then a repeat") << Hex("afb0c1") << 4 << Hex("8f7f7f7f");
    QTest::newRow("literal samples become the current one") << Hex("810a14c2") << 5 << Hex("0a14141414");
    QTest::newRow("samples kept within 0 .. 255") << Hex("8005b080faaf") << 4 << Hex("0500faff");
    QTest::newRow("output full: later codes unread") << Hex("a1a1a1") << 2 << Hex("8182");
    QTest::newRow("a code asking more samples than are left") << Hex("a100ff") << 4 << Hex("81");
    QTest::newRow("a code asking more bytes than the chunk holds") << Hex("a14100") << 10 << Hex("81");
    QTest::newRow("one sample from two bytes") << Hex("807f") << 1 << Hex("7f");
    QTest::newRow("no packed bytes") << QByteArray() << 8 << QByteArray();
}

void TestWestwoodDecoder::decodesKnownCodes()
{
    QFETCH(QByteArray, Packed);
    QFETCH(int, OutSize);
    QFETCH(QByteArray, Expected);
    // One byte beyond the output shows that nothing is written past it.
    std::vector<std::uint8_t> Out(static_cast<std::size_t>(OutSize) + 1, 0xEE);
    const std::size_t Written
        = WestwoodDecodeCodes(reinterpret_cast<const std::uint8_t*>(Packed.constData()),
                              static_cast<std::size_t>(Packed.size()), Out.data(), static_cast<std::size_t>(OutSize));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(Out.data()), static_cast<qsizetype>(Written)), Expected);
    QCOMPARE(Out.back(), std::uint8_t{0xEE});
}

void TestWestwoodDecoder::widensSamples()
{
    const std::uint8_t Narrow[] = {0, 128, 255, 1};
    std::uint8_t Wide[8];
    WidenSamples(Narrow, 4, Wide);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(Wide), 8), QByteArray::fromHex("00800000007f0081"));
}

QTEST_APPLESS_MAIN(TestWestwoodDecoder)
#include "tst_WestwoodDecoder.moc"
