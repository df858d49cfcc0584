// The sample walker the sound-server suites judge their recordings with: recordings made
// here by hand, each with one known fault, and what the walk must say about them.

#include "SampleWalk.h"

#include <QtTest>

#include <vector>

namespace {

using TKind = TSampleWalk::TKind;
using TSamples = std::vector<std::int16_t>;

// Pseudo-random samples, none of them 0.
TSamples Sound(std::size_t Count, std::uint32_t Seed = 7)
{
    TSamples Samples(Count);
    for (auto& Sample : Samples) {
        // Unsigned arithmetic wraps at 32 bits, so a seed gives the same samples on every run, and
        // a shorter sound is the beginning of a longer one with that seed.
        Seed = Seed * 1664525u + 1013904223u;
        const auto Value = static_cast<std::int16_t>(Seed >> 16);
        // With 0 turned into 1, a zero in a recording can only come from Zeros, so each silence
        // has exactly the length its row states.
        Sample = Value == 0 ? std::int16_t{1} : Value;
    }
    return Samples;
}

TSamples Join(std::initializer_list<TSamples> Parts)
{
    TSamples All;
    for (const TSamples& Part : Parts)
        All.insert(All.end(), Part.begin(), Part.end());
    return All;
}

// Takes the samples from From up to, not including, To. Both count samples, so stereo rows pass
// twice the frame number; From must not exceed To, nor To the size.
TSamples Part(const TSamples& Samples, std::size_t From, std::size_t To)
{
    return TSamples(Samples.begin() + static_cast<std::ptrdiff_t>(From), Samples.begin() + static_cast<std::ptrdiff_t>(To));
}

TSamples Zeros(std::size_t Count) { return TSamples(Count, 0); }

// Events as text: "S1000+300 L1000+100" (kind, expected frame, frames).
QString Events(const TSampleWalk& Walk)
{
    QStringList Text;
    // The kind's numeric value picks its letter, so "SLDO" has to keep the order of the
    // enumerators in TKind: silence inserted, frames lost, different, sound repeated.
    for (const auto& Event : Walk.Events)
        Text << QStringLiteral("%1%2+%3")
                    .arg(QLatin1Char("SLDO"[static_cast<int>(Event.Kind)]))
                    .arg(Event.Expected)
                    .arg(Event.Frames);
    return Text.join(QLatin1Char(' '));
}

} // namespace

class TestSampleWalk : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each kind of fault, alone and together, in mono and stereo: where it is, how long,
    // and where the sound starts in the recording.
    void findsEachFault_data()
    {
        // Start counts frames of the recording, while an event's place counts frames of the
        // expected sound. Whole is false in every row that has an event or missing frames.
        QTest::addColumn<int>("Channels");
        QTest::addColumn<TSamples>("Expected");
        QTest::addColumn<TSamples>("Recorded");
        QTest::addColumn<bool>("Whole");
        QTest::addColumn<QString>("Events");
        QTest::addColumn<qulonglong>("Start");
        QTest::addColumn<qulonglong>("Missing");

        const TSamples S = Sound(20000);
        QTest::newRow("whole, silence around") << 1 << S << Join({Zeros(777), S, Zeros(50)}) << true << QString()
                                               << 777ull << 0ull;
        QTest::newRow("whole, nothing around") << 1 << S << S << true << QString() << 0ull << 0ull;
        // The 10 leading zeros show up in Start only; the event stays at expected frame 8192,
        // though the gap begins at frame 8202 of the recording.
        QTest::newRow("inserted silence") << 1 << S << Join({Zeros(10), Part(S, 0, 8192), Zeros(1500), Part(S, 8192, 20000)})
                                          << false << QStringLiteral("S8192+1500") << 10ull << 0ull;
        QTest::newRow("lost frames") << 1 << S << Join({Zeros(10), Part(S, 0, 8192), Part(S, 9000, 20000)}) << false
                                     << QStringLiteral("L8192+808") << 10ull << 0ull;
        // Inserted silence uses up no expected frames, so both events sit at 4096: first the 3000
        // zeros, then the 5120 - 4096 = 1024 frames skipped.
        QTest::newRow("silence, then sound skipped") << 1 << S
                                                     << Join({Part(S, 0, 4096), Zeros(3000), Part(S, 5120, 20000)})
                                                     << false << QStringLiteral("S4096+3000 L4096+1024") << 0ull << 0ull;
        TSamples Changed = S;
        // The row needs a sample other than 3 at this place, or nothing would differ.
        Changed[12345] = 3;
        QTest::newRow("one sample changed") << 1 << S << Changed << false << QStringLiteral("D12345+1") << 0ull << 0ull;
        // After frame 8999 the recording goes back to 8000. The event stands where the sound
        // should have gone on, at 9000, with the 1000 frames heard again.
        QTest::newRow("sound repeated") << 1 << S << Join({Part(S, 0, 9000), Part(S, 8000, 20000)}) << false
                                        << QStringLiteral("O9000+1000") << 0ull << 0ull;
        QTest::newRow("start lost") << 1 << S << Join({Zeros(100), Part(S, 500, 20000)}) << false
                                    << QStringLiteral("L0+500") << 100ull << 0ull;
        // A cut at the end is no event: the 20000 - 19000 frames that never came are counted in
        // Missing.
        QTest::newRow("end missing") << 1 << S << Join({Zeros(5), Part(S, 0, 19000)}) << false << QString() << 5ull
                                     << 1000ull;
        // The 9000 zeros are not inserted silence, because no expected sound follows them; only
        // the 5000 frames not heard are counted.
        QTest::newRow("end never comes, silence follows")
            << 1 << S << Join({Part(S, 0, 15000), Zeros(9000)}) << false << QString() << 0ull << 5000ull;
        // Just 10 frames follow the gap. They must still be matched, giving an inserted silence
        // and not 10 missing frames.
        QTest::newRow("a last frame only short of a window")
            << 1 << S << Join({Part(S, 0, 19990), Zeros(100), Part(S, 19990, 20000)}) << false
            << QStringLiteral("S19990+100") << 0ull << 0ull;

        // Stereo: frames, not samples; channels swapped are a difference.
        const TSamples Pairs = Sound(2 * 6000, 3);
        TSamples Swapped = Pairs;
        // Swaps the two samples of frame 3000. Both differ, yet the event counts one frame.
        std::swap(Swapped[2 * 3000], Swapped[2 * 3000 + 1]);
        QTest::newRow("stereo, whole") << 2 << Pairs << Join({Zeros(2 * 64), Pairs}) << true << QString() << 64ull << 0ull;
        QTest::newRow("stereo, inserted silence") << 2 << Pairs
                                                  << Join({Part(Pairs, 0, 2 * 2048), Zeros(2 * 512), Part(Pairs, 2 * 2048, 2 * 6000)})
                                                  << false << QStringLiteral("S2048+512") << 0ull << 0ull;
        QTest::newRow("stereo, channels swapped in a frame") << 2 << Pairs << Swapped << false
                                                             << QStringLiteral("D3000+1") << 0ull << 0ull;

        // A sound played three times over: each pass in order, a gap between passes
        // is found at its pass.
        const TSamples Pass = Sound(3000, 11);
        // Every stretch of sound occurs three times here, so content alone cannot tell the passes
        // apart; the walk has to go by order.
        const TSamples Three = Join({Pass, Pass, Pass});
        QTest::newRow("three passes, seamless") << 1 << Three << Join({Zeros(9), Pass, Pass, Pass}) << true << QString()
                                                << 9ull << 0ull;
        QTest::newRow("three passes, silence between the second and third")
            << 1 << Three << Join({Pass, Pass, Zeros(727), Pass}) << false << QStringLiteral("S6000+727") << 0ull << 0ull;
        // The two recorded passes count as the first two, which leaves the last 3000 of 9000
        // frames missing.
        QTest::newRow("three passes, one of them missing") << 1 << Three << Join({Pass, Pass}) << false << QString()
                                                           << 0ull << 3000ull;

        // Expected sound with silence of its own inside: that silence is no fault.
        const TSamples Quiet = Join({Part(S, 0, 5000), Zeros(2000), Part(S, 5000, 10000)});
        QTest::newRow("silence of the sound's own") << 1 << Quiet << Join({Zeros(3), Quiet}) << true << QString() << 3ull
                                                    << 0ull;
        // The extra 400 zeros go into the middle of the sound's own silence, frames 5000 to 7000.
        // The first 2000 zeros match it, so the surplus is found only where sound should resume,
        // at 7000.
        QTest::newRow("more silence than the sound's own")
            << 1 << Quiet << Join({Part(Quiet, 0, 6000), Zeros(400), Part(Quiet, 6000, 12000)}) << false
            << QStringLiteral("S7000+400") << 0ull << 0ull;
    }

    void findsEachFault()
    {
        QFETCH(int, Channels);
        QFETCH(TSamples, Expected);
        QFETCH(TSamples, Recorded);
        QFETCH(bool, Whole);
        QFETCH(QString, Events);
        QFETCH(qulonglong, Start);
        QFETCH(qulonglong, Missing);
        const TSampleWalk Walk = WalkSamples(Expected, Recorded, Channels);
        const QByteArray Report = QByteArray::fromStdString(Walk.Report(22050));
        QVERIFY2(Walk.Found, Report);
        QVERIFY2(Walk.Whole() == Whole, Report);
        // The fetched Events hides the function of that name, so the call needs the leading
        // colons.
        QCOMPARE(::Events(Walk), Events);
        QCOMPARE(Walk.Start, Start);
        QCOMPARE(Walk.Missing, Missing);
    }

    // Sound around the expected frames is counted, and the report names every finding
    // with its place; a recording without the sound is told as such.
    void reportsWhatItFound()
    {
        const TSamples S = Sound(4000);
        // Other seeds keep the stray sound from being a piece of S. Sound outside the expected
        // frames leaves the walk whole but not clean.
        const TSampleWalk Around = WalkSamples(S, Join({Sound(7, 99), Zeros(10), S, Zeros(5), Sound(3, 98)}));
        QVERIFY(Around.Whole());
        QVERIFY(!Around.Clean());
        QCOMPARE(Around.SoundBefore, std::size_t{7});
        QCOMPARE(Around.SoundAfter, std::size_t{3});

        // At 22050 frames a second, 2205 frames are 100 ms, so both the length and the place come
        // out as round times in the report.
        const TSampleWalk Gap = WalkSamples(S, Join({Part(S, 0, 2205), Zeros(2205), Part(S, 2205, 4000)}));
        const std::string Report = Gap.Report(22050);
        QVERIFY2(Report.find("2205 frames (100.0 ms) of silence inserted at expected frame 2205 (0.100 s)")
                     != std::string::npos,
                 Report.c_str());

        // Silence longer than the expected sound must still not pass for a match.
        const TSampleWalk None = WalkSamples(S, Zeros(50000));
        QVERIFY(!None.Found);
        QVERIFY(!None.Whole());
        QVERIFY2(None.Report().find("none of the 4000 expected frames") != std::string::npos, None.Report().c_str());
    }
};

QTEST_GUILESS_MAIN(TestSampleWalk)
#include "tst_SampleWalk.moc"
