// The marking thread (AudFillMarkAhead) against the fill: starts made while it marks, the
// file and format set again under it. Run under ThreadSanitizer with the concurrency
// suites; tst_AudFill checks the starts from its finished marks.
#include "AudBuilder.h"
#include "TestFiles.h"
#include "WestwoodFixture.h"

#include "aud/AudFile.h"
#include "aud/AudFill.h"
#include "stream/FillProc.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

constexpr std::int32_t BufferSize = 32768;

// Everything one pass gives, from the restart to its end.
QByteArray PlayPass()
{
    QByteArray Played;
    QByteArray Buffer(BufferSize, '\0');
    for (bool Restart = true;; Restart = false) {
        std::int32_t Len = BufferSize;
        const std::uint8_t Result = AudFill(Buffer.data(), Len, Restart);
        Played += Buffer.first(Len);
        if (Result != frMore)
            return Played;
    }
}

} // namespace

class TestAudFillMarking : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Starts far into a file while the thread marks it, from the end backwards, each
    // right after the format is set again and marking begins anew: each gives the tail
    // of the whole pass, whichever of the two marked the calls first.
    void startsWhileMarking_data();
    void startsWhileMarking();
};

void TestAudFillMarking::startsWhileMarking_data()
{
    QTest::addColumn<int>("Channels"); // 0: Westwood ADPCM
    QTest::newRow("IMA ADPCM, mono") << 1;
    QTest::newRow("IMA ADPCM, stereo") << 2;
    QTest::newRow("Westwood ADPCM") << 0;
}

void TestAudFillMarking::startsWhileMarking()
{
    QFETCH(int, Channels);
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString Path = Dir.filePath(QStringLiteral("long.aud"));
    // 400 IMA chunks (25 calls) or 300 Westwood chunks, enough for the thread to be
    // caught in the middle.
    const QByteArray Bytes = Channels > 0 ? AudBytes({.Chunks = AudBuilder::FullChunks(400, 77), .Seed = 8})
                                          : AudBytes({.Flags = 0, .Compression = 1})
            + WestwoodFixture::Stream(WestwoodFixture::RandomChunks(9, 300, 8000));
    QVERIFY(WriteFile(Path, Bytes));
    TAudFile File;
    QVERIFY(File.Open(Path.toStdString()));
    AudFillSetFile(&File);
    TAudFormat Format;
    Format.Codec = Channels > 0 ? TAudCodec::ImaAdpcm : TAudCodec::WestwoodAdpcm;
    Format.Channels = std::max(Channels, 1);
    AudFillSetFormat(Format);
    const QByteArray Whole = PlayPass();
    QVERIFY(Whole.size() > 20 * BufferSize);

    for (int Step = 19; Step >= 0; --Step) {
        AudFillSetFormat(Format);
        AudFillMarkAhead();
        const auto Start = static_cast<std::int32_t>(Whole.size() * Step / 20 + 6);
        for (int Again = 0; Again < 2; ++Again) {
            AudFillSetStart(Start);
            const std::int32_t From = Start / (2 * Format.Channels) * (2 * Format.Channels);
            QVERIFY2(PlayPass() == Whole.mid(From), qPrintable(QStringLiteral("start %1").arg(Start)));
        }
    }
    AudFillSetFile(nullptr);
    AudFillSetFormat(TAudFormat{});
}

QTEST_GUILESS_MAIN(TestAudFillMarking)
#include "tst_AudFillMarking.moc"
