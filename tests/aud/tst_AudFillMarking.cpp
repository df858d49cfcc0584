// The marking thread (AudFillMarkAhead) against the fill: starts made while it marks, the
// file and format set again under it. Run under ThreadSanitizer with the concurrency
// suites; tst_AudFill checks the starts from its finished marks.
#include "AudBuilder.h"
#include "TestFiles.h"

#include "aud/AudFile.h"
#include "aud/AudFill.h"
#include "stream/FillProc.h"

#include <QTemporaryDir>
#include <QTest>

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
    QTest::addColumn<int>("Channels");
    QTest::newRow("mono") << 1;
    QTest::newRow("stereo") << 2;
}

void TestAudFillMarking::startsWhileMarking()
{
    QFETCH(int, Channels);
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString Path = Dir.filePath(QStringLiteral("long.aud"));
    // 400 chunks: 25 calls, enough for the thread to be caught in the middle.
    QVERIFY(WriteFile(Path, AudBytes({.Chunks = AudBuilder::FullChunks(400, 77), .Seed = 8})));
    TAudFile File;
    QVERIFY(File.Open(Path.toStdString()));
    AudFillSetFile(&File);
    TAudFormat Format;
    Format.Channels = Channels;
    AudFillSetFormat(Format);
    const QByteArray Whole = PlayPass();
    QVERIFY(Whole.size() > 20 * BufferSize);

    for (int Step = 19; Step >= 0; --Step) {
        AudFillSetFormat(Format);
        AudFillMarkAhead();
        const auto Start = static_cast<std::int32_t>(Whole.size() * Step / 20 + 6);
        for (int Again = 0; Again < 2; ++Again) {
            AudFillSetStart(Start);
            const std::int32_t From = Start / (2 * Channels) * (2 * Channels);
            QVERIFY2(PlayPass() == Whole.mid(From), qPrintable(QStringLiteral("start %1").arg(Start)));
        }
    }
    AudFillSetFile(nullptr);
    AudFillSetFormat(TAudFormat{});
}

QTEST_GUILESS_MAIN(TestAudFillMarking)
#include "tst_AudFillMarking.moc"
