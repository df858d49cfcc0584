#include "PcmSamples.h"

#include "aud/AdpcmDecoder.h"

#include <QTest>

#include <random>
#include <vector>

Q_DECLARE_METATYPE(std::vector<std::uint8_t>)
Q_DECLARE_METATYPE(std::vector<std::int16_t>)

class TestAdpcmDecoder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Known code runs decode to known samples and leave a known state.
    void decodesKnownRuns_data();
    void decodesKnownRuns();
    // The step table holds the standard's steps (every eighth entry checked).
    void stepTableHoldsStandardSteps();
    // Samples go out as 16-bit two's complement, low byte first.
    void writesLittleEndianSamples();
    // A long run of the largest code saturates at the limits and stays there.
    void saturatesAndHolds_data();
    void saturatesAndHolds();
    // A stream decoded in pieces equals the stream decoded whole.
    void piecesEqualWhole();
    // Two channels: each byte's two codes belong to one channel, the bytes alternate
    // left, right, and each channel decodes as a mono stream of its own codes would;
    // the frames interleave left, right. A group cut short is completed with silence.
    void stereoIsTwoMonoStreams_data();
    void stereoIsTwoMonoStreams();
};

void TestAdpcmDecoder::decodesKnownRuns_data()
{
    QTest::addColumn<int>("StartPredictor");
    QTest::addColumn<int>("StartStepIndex");
    QTest::addColumn<std::vector<std::uint8_t>>("Codes");
    QTest::addColumn<std::vector<std::int16_t>>("Expected");
    QTest::addColumn<int>("EndStepIndex");

    // The packed bytes F7 00 carry the codes 7, 15, 0, 0.
    QTest::newRow("F7 00 from the reset state")
        << 0 << 0 << std::vector<std::uint8_t>{7, 15, 0, 0} << std::vector<std::int16_t>{12, -18, -14, -11} << 14;
    // Step 7 leaves remainder 3 when divided by 4: the product gives 5 where a sum of
    // shifted steps would give 4.
    QTest::newRow("code 3 uses the product")
        << 0 << 0 << std::vector<std::uint8_t>{3} << std::vector<std::int16_t>{5} << 0;
    QTest::newRow("code 11 is code 3 negated")
        << 0 << 0 << std::vector<std::uint8_t>{11} << std::vector<std::int16_t>{-5} << 0;
    // Magnitude 0 still moves by step / 8: up 2066 / 8, then down 1878 / 8.
    QTest::newRow("magnitude 0 moves by step / 8")
        << 100 << 59 << std::vector<std::uint8_t>{0, 8} << std::vector<std::int16_t>{358, 124} << 57;
    QTest::newRow("clamped at -32768") << -32700 << 88 << std::vector<std::uint8_t>{15}
                                       << std::vector<std::int16_t>{-32768} << 88;
    QTest::newRow("step index never below 0")
        << 0 << 0 << std::vector<std::uint8_t>{1, 9} << std::vector<std::int16_t>{1, 0} << 0;
}

void TestAdpcmDecoder::decodesKnownRuns()
{
    QFETCH(int, StartPredictor);
    QFETCH(int, StartStepIndex);
    QFETCH(std::vector<std::uint8_t>, Codes);
    QFETCH(std::vector<std::int16_t>, Expected);
    QFETCH(int, EndStepIndex);

    TAdpcmState State{StartPredictor, static_cast<std::int16_t>(StartStepIndex)};
    QByteArray Out(static_cast<qsizetype>(2 * Codes.size()), '\x55');
    AdpcmDecode(Codes.data(), Codes.size(), Out.data(), State);

    QCOMPARE(PcmSamples(Out), Expected);
    QCOMPARE(State.Predictor, Expected.back());
    QCOMPARE(State.StepIndex, EndStepIndex);
}

void TestAdpcmDecoder::stepTableHoldsStandardSteps()
{
    const int Expected[] = {7, 16, 34, 73, 157, 337, 724, 1552, 3327, 7132, 15289, 32767};
    for (int I = 0; I < 12; ++I)
        QCOMPARE(StepTable[static_cast<std::size_t>(8 * I)], Expected[I]);
    QCOMPARE(StepTable.size(), std::size_t{89});
}

void TestAdpcmDecoder::writesLittleEndianSamples()
{
    const std::uint8_t Codes[] = {7, 15, 0, 0};
    TAdpcmState State;
    QByteArray Out(8, '\0');
    AdpcmDecode(Codes, 4, Out.data(), State);
    QCOMPARE(Out, QByteArray::fromHex("0c00eefff2fff5ff"));
    QCOMPARE(State.Predictor, -11);
}

void TestAdpcmDecoder::saturatesAndHolds_data()
{
    QTest::addColumn<int>("Code");
    QTest::addColumn<int>("Limit");
    QTest::newRow("run of code 7 rises to 32767") << 7 << 32767;
    QTest::newRow("run of code 15 falls to -32768") << 15 << -32768;
}

void TestAdpcmDecoder::saturatesAndHolds()
{
    QFETCH(int, Code);
    QFETCH(int, Limit);

    const std::vector<std::uint8_t> Codes(40, static_cast<std::uint8_t>(Code));
    QByteArray Out(80, '\0');
    TAdpcmState State;
    AdpcmDecode(Codes.data(), Codes.size(), Out.data(), State);

    const std::vector<std::int16_t> Decoded = PcmSamples(Out);
    QVERIFY(Decoded[9] != Limit); // still on the way after 10 codes
    QCOMPARE(Decoded[10], Limit); // there by the 11th
    for (std::size_t I = 11; I < Decoded.size(); ++I)
        QCOMPARE(Decoded[I], Limit);
    QCOMPARE(State.StepIndex, 88);
    QCOMPARE(State.Predictor, Limit);
}

void TestAdpcmDecoder::piecesEqualWhole()
{
    std::minstd_rand Random(42);
    std::vector<std::uint8_t> Codes(5000);
    for (auto& Code : Codes)
        Code = static_cast<std::uint8_t>(Random() & 0x0F);

    QByteArray Whole(static_cast<qsizetype>(2 * Codes.size()), '\0');
    TAdpcmState WholeState;
    AdpcmDecode(Codes.data(), Codes.size(), Whole.data(), WholeState);

    QByteArray Pieces(Whole.size(), '\0');
    TAdpcmState PieceState;
    const std::size_t Cuts[] = {0, 1, 2, 3, 1024, 1025, 4999, 5000};
    for (std::size_t I = 0; I + 1 < std::size(Cuts); ++I)
        AdpcmDecode(Codes.data() + Cuts[I], Cuts[I + 1] - Cuts[I], Pieces.data() + 2 * Cuts[I], PieceState);

    QCOMPARE(Pieces, Whole);
    QCOMPARE(PieceState.Predictor, WholeState.Predictor);
    QCOMPARE(PieceState.StepIndex, WholeState.StepIndex);
}

void TestAdpcmDecoder::stereoIsTwoMonoStreams_data()
{
    QTest::addColumn<int>("Count");
    QTest::addColumn<int>("Piece"); // codes per call, a multiple of four
    QTest::newRow("whole groups in one call") << 4096 << 4096;
    QTest::newRow("whole groups in pieces") << 4096 << 100;
    QTest::newRow("one code over") << 4097 << 4096;
    QTest::newRow("two codes over") << 4098 << 4096;
    QTest::newRow("three codes over") << 4099 << 4096;
    QTest::newRow("a single code") << 1 << 4;
}

void TestAdpcmDecoder::stereoIsTwoMonoStreams()
{
    QFETCH(int, Count);
    QFETCH(int, Piece);
    std::minstd_rand Random(11);
    std::vector<std::uint8_t> Codes(static_cast<std::size_t>(Count));
    for (auto& Code : Codes)
        Code = static_cast<std::uint8_t>(Random() & 0x0F);

    // The expected frames: each channel's codes decoded alone, then interleaved; a
    // sample without a code stays 0.
    std::vector<std::uint8_t> ChannelCodes[2];
    for (std::size_t I = 0; I < Codes.size(); ++I)
        ChannelCodes[(I / 2) % 2].push_back(Codes[I]);
    const std::size_t Groups = (Codes.size() + 3) / 4;
    std::vector<std::int16_t> Expected(4 * Groups, 0);
    for (int Channel = 0; Channel < 2; ++Channel) {
        std::vector<std::int16_t> Mono(ChannelCodes[Channel].size());
        TAdpcmState State;
        AdpcmDecode(ChannelCodes[Channel].data(), Mono.size(), Mono.data(), State);
        for (std::size_t I = 0; I < Mono.size(); ++I)
            Expected[2 * I + static_cast<std::size_t>(Channel)] = Mono[I];
    }

    QByteArray Out(static_cast<qsizetype>(8 * Groups), '\x5A');
    TAdpcmState States[2];
    for (int Start = 0; Start < Count; Start += Piece)
        AdpcmDecodeStereo(Codes.data() + Start, static_cast<std::size_t>(std::min(Piece, Count - Start)),
                          Out.data() + 2 * Start, States);
    QCOMPARE(PcmSamples(Out), Expected);
}

QTEST_APPLESS_MAIN(TestAdpcmDecoder)
#include "tst_AdpcmDecoder.moc"
