// The player on the real sound server: what reaches the sink, sample for sample, and when
// the notifications come. Uses the server PULSE_SERVER names, or starts a private one.

#include "PcmSamples.h"
#include "PlayerNotes.h"
#include "PulseServer.h"
#include "SampleWalk.h"
#include "SilentSoundServer.h"
#include "TraceLines.h"
#include "audio/Player.h"
#include "audio/PulseWaveBackend.h"
#include "audio/Trace.h"

#include <QtTest>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr std::size_t DefaultCount = 22050 * 3 + 1234; // a little over 3 s: 4 whole buffers and a part

// A known stream: pseudo-random samples, none of them 0, so silence is easy to tell apart
// and the stream's place in a recording is unique.
std::vector<std::int16_t> Samples;
std::size_t Served = 0; // samples handed out in this pass

void MakeSamples(std::size_t Count)
{
    Samples.resize(Count);
    std::uint32_t State = 12345;
    for (auto& Sample : Samples) {
        State = State * 1664525u + 1013904223u;
        auto Value = static_cast<std::int16_t>(State >> 16);
        Sample = Value == 0 ? std::int16_t{1} : Value;
    }
}

std::uint8_t ServeSamples(void* Buffer, std::int32_t& Len, bool Restart)
{
    if (Restart)
        Served = 0;
    const std::size_t Wanted = static_cast<std::size_t>(Len) / 2;
    const std::size_t Count = std::min(Wanted, Samples.size() - Served);
    std::memcpy(Buffer, Samples.data() + Served, Count * 2);
    Served += Count;
    Len = static_cast<std::int32_t>(Count * 2);
    return Served == Samples.size() ? frEnd : frMore;
}

// Long enough for the longest stream and the sound server's latency.
constexpr std::chrono::seconds PlayTimeout(40);

// The format of a playback and of the sink that records it.
struct TFormat {
    int Rate = 22050;
    int Channels = 1;
    int BytesPerSecond() const { return 2 * Channels * Rate; }
};

// A recording and what it shows.
struct TOutcome : TPlaybackCheck {
    std::vector<std::int16_t> Recorded;
    std::vector<std::string> Trace; // what the device did, in order
    QString SkipReason;             // set when the server failed again on the second try
};

} // namespace

class TestPulsePlayer : public QObject {
    Q_OBJECT

    TPulseServer Server;

    // Plays the known stream through a player with the program's settings, Loops passes,
    // pausing for PauseFor after PauseAt if PauseFor is set, on an exact sink of the
    // format; returns the recording of the sink, walked against the passes.
    TOutcome PlayAndRecord(TNotes& Notes, TFormat Format = {}, int Loops = 1,
                           std::chrono::milliseconds PauseAt = {}, std::chrono::milliseconds PauseFor = {})
    {
        TOutcome Outcome;
        if (!Server.UseExactSink(Format.Rate, Format.Channels)) {
            qWarning("%s", qPrintable(Server.Error()));
            return Outcome;
        }
        const TServerLog Log;
        TSinkRecorder Recorder;
        if (!Recorder.Start({}, Format.Rate, Format.Channels))
            return Outcome;
        TakeTraceLines();
        TPlayer Player;
        Player.SetFormat(16, static_cast<std::uint8_t>(Format.Channels), Format.Rate, &ServeSamples, Notes.Sink());
        Player.SetBufferCount(4);
        Player.SetBufferSize(32768);
        Notes.Clear();
        if (!Player.Play(Loops))
            return Outcome;
        if (PauseFor.count() > 0) {
            std::this_thread::sleep_for(PauseAt);
            Player.Pause();
            std::this_thread::sleep_for(PauseFor);
            Player.Resume();
        }
        if (!Notes.WaitFinished(1, PlayTimeout))
            return Outcome;
        Recorder.WaitForMore(Format.BytesPerSecond() / 2);
        Outcome.Recorded = PcmSamples(Recorder.Stop());
        std::vector<std::int16_t> Expected;
        for (int Pass = 0; Pass < Loops; ++Pass)
            Expected.insert(Expected.end(), Samples.begin(), Samples.end());
        Outcome.Judge(Expected, Outcome.Recorded, Format.Channels, Log, Recorder);
        // The device's own account: the stream ran dry before its drain began.
        Outcome.Trace = TakeTraceLines();
        for (const std::string& Line : Outcome.Trace) {
            if (Line.starts_with("drain begun"))
                break;
            if (Line.starts_with("underflow"))
                Outcome.Underruns << QString::fromStdString(Line);
        }
        return Outcome;
    }

    // Plays and requires every frame in order with silence after it. A recording the
    // server's own fault explains (its graph missed a cycle, the recorder overran) is
    // played again, once; when the server fails again the row is skipped with what it
    // did, never passed. Any other fault fails the row, named for what it was.
    TOutcome PlayWhole(TNotes& Notes, TFormat Format = {}, int Loops = 1)
    {
        TOutcome Outcome = PlayAndRecord(Notes, Format, Loops);
        for (int Attempt = 0;; ++Attempt) {
            if (Outcome.Recorded.empty() || Outcome.Walk.Whole() || !Outcome.ServerAtFault())
                return Outcome;
            if (Attempt == 1) {
                Outcome.SkipReason = QStringLiteral("the server failed twice: ") + Outcome.Text(Format.Rate);
                return Outcome;
            }
            qWarning("the server failed, not the player; playing again: %s", qPrintable(Outcome.Text(Format.Rate)));
            Outcome = PlayAndRecord(Notes, Format, Loops);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(Server.Start(), qPrintable(Server.Error()));
        QVERIFY2(Server.UseExactSink(), qPrintable(Server.Error()));
        MakeSamples(DefaultCount);
    }

    void init()
    {
        InstallWaveBackend(std::make_shared<TPulseWaveBackend>());
        TakeTraceLines();
        SetAudioTraceSink(&KeepTraceLine);
    }

    void cleanup()
    {
        SetAudioTraceSink(nullptr);
        InstallWaveBackend(nullptr);
        Server.UseExactSink(); // back to 22050 Hz mono for the rows that follow
    }

    // What the device did, in order: no underflow before the one drain.
    static void CheckOneDrain(const std::vector<std::string>& Trace)
    {
        int Drains = 0;
        for (const std::string& Line : Trace) {
            if (Line.starts_with("drain begun"))
                ++Drains;
            if (Line.starts_with("underflow"))
                QVERIFY2(Drains > 0, Line.c_str());
        }
        QCOMPARE(Drains, 1);
    }

    // The stream arrives at the sink whole and in one piece, last sample included, the
    // sink never runs short of it before its end, the device drains once, for the last
    // buffer, and no notification comes before the sound it reports has played. Short
    // sounds fit in one buffer and end before the server's start-up amount, or within a
    // graph cycle; long ones at high data rates outgrow what the ring's default buffers
    // hold for the server's target, and their refills must keep up with the sink.
    void playsEverySampleOnTime_data()
    {
        QTest::addColumn<int>("Frames");
        QTest::addColumn<int>("Rate");
        QTest::addColumn<int>("Channels");
        QTest::newRow("4 buffers and a part") << 22050 * 3 + 1234 << 22050 << 1;
        QTest::newRow("5 ms, below the start threshold") << 110 << 22050 << 1;
        QTest::newRow("0.06 s") << 1323 << 22050 << 1;
        QTest::newRow("0.18 s") << 3969 << 22050 << 1;
        QTest::newRow("0.3 s") << 6615 << 22050 << 1;
        // 10 s and a part of a buffer, at 88,200 to 262,140 bytes a second.
        for (const auto& [Rate, Channels] : {std::pair{22050, 2}, {44100, 1}, {44100, 2}, {48000, 2}, {65535, 2}})
            QTest::addRow("%d Hz %s, 10 s", Rate, Channels == 1 ? "mono" : "stereo") << 10 * Rate + 777 << Rate
                                                                                     << Channels;
    }

    void playsEverySampleOnTime()
    {
        QFETCH(int, Frames);
        QFETCH(int, Rate);
        QFETCH(int, Channels);
        MakeSamples(static_cast<std::size_t>(Frames) * static_cast<std::size_t>(Channels));
        const auto Restore = qScopeGuard([] { MakeSamples(DefaultCount); });
        const TFormat Format{Rate, Channels};
        TNotes Notes;
        const TOutcome Outcome = PlayWhole(Notes, Format);
        if (!Outcome.SkipReason.isEmpty())
            QSKIP(qPrintable(Outcome.SkipReason));
        QVERIFY2(!Outcome.Recorded.empty(), "no recording, or the playback did not end");
        QVERIFY2(Outcome.Walk.Whole(), qPrintable(Outcome.Text(Rate)));
        QVERIFY2(Outcome.Walk.SoundAfter == 0, qPrintable(Outcome.Text(Rate)));
        CheckOneDrain(Outcome.Trace);

        const std::vector<TNotes::TNote> Got = Notes.Notes();
        const std::int32_t Total = static_cast<std::int32_t>(Samples.size() * 2);
        QCOMPARE(Got.back().Position, Total);
        QVERIFY(Got.back().Finished);
        const auto Slack = std::chrono::milliseconds(30);
        for (const auto& [position, finished, when] : Got) {
            const auto Heard
                = std::chrono::microseconds(std::int64_t{position} * 1'000'000 / Format.BytesPerSecond());
            QVERIFY2(when + Slack >= Heard,
                     qPrintable(QStringLiteral("notification %1%2 came after %3 ms")
                                    .arg(position)
                                    .arg(finished ? QStringLiteral("!") : QString())
                                    .arg(std::chrono::duration_cast<std::chrono::milliseconds>(when).count())));
        }
    }

    // Passes follow each other at the sink with nothing between them: the next pass's
    // first frame comes right after the last pass's last frame, for a sound shorter than
    // a buffer and for ones of several buffers and a part; one drain, one finished
    // notification.
    void passesFollowSeamlessly_data()
    {
        QTest::addColumn<int>("Frames");
        QTest::addColumn<int>("Rate");
        QTest::addColumn<int>("Channels");
        QTest::addColumn<int>("Loops");
        QTest::newRow("0.3 s, three passes") << 6615 << 22050 << 1 << 3;
        QTest::newRow("1.5 s, two passes") << 33075 << 22050 << 1 << 2;
        QTest::newRow("1.3 s at 44100 Hz stereo, three passes") << 57344 + 1111 << 44100 << 2 << 3;
    }

    void passesFollowSeamlessly()
    {
        QFETCH(int, Frames);
        QFETCH(int, Rate);
        QFETCH(int, Channels);
        QFETCH(int, Loops);
        MakeSamples(static_cast<std::size_t>(Frames) * static_cast<std::size_t>(Channels));
        const auto Restore = qScopeGuard([] { MakeSamples(DefaultCount); });
        TNotes Notes;
        const TOutcome Outcome = PlayWhole(Notes, {Rate, Channels}, Loops);
        if (!Outcome.SkipReason.isEmpty())
            QSKIP(qPrintable(Outcome.SkipReason));
        QVERIFY2(!Outcome.Recorded.empty(), "no recording, or the playback did not end");
        QVERIFY2(Outcome.Walk.Whole(), qPrintable(Outcome.Text(Rate)));
        QVERIFY2(Outcome.Walk.SoundAfter == 0, qPrintable(Outcome.Text(Rate)));
        CheckOneDrain(Outcome.Trace);
        QCOMPARE(Notes.Finished(), 1);
    }

    // Pause and resume lose and repeat nothing: without the silence of the pause the
    // recording is the stream.
    void pauseLosesNothing()
    {
        TNotes Notes;
        const std::vector<std::int16_t> Recorded
            = PlayAndRecord(Notes, {}, 1, std::chrono::milliseconds(1100), std::chrono::milliseconds(700)).Recorded;
        QVERIFY(!Recorded.empty());
        std::vector<std::int16_t> Sound;
        std::copy_if(Recorded.begin(), Recorded.end(), std::back_inserter(Sound),
                     [](std::int16_t S) { return S != 0; });
        QCOMPARE(Sound.size(), Samples.size());
        QVERIFY(Sound == Samples);
        // The pause shows as silence inside the stream, about as long as it lasted.
        const auto First = std::find_if(
            Recorded.begin(), Recorded.end(), [](std::int16_t S) { return S != 0; });
        const auto Last = std::find_if(Recorded.rbegin(), Recorded.rend(), [](std::int16_t S) { return S != 0; });
        const auto Span
            = static_cast<std::size_t>(Recorded.rend() - Last) - static_cast<std::size_t>(First - Recorded.begin());
        QVERIFY(Span >= Samples.size() + 22050 / 2);
    }

    // A stop in the middle flushes the stream without a notification, and the next Play
    // plays from the beginning to the end.
    void stopThenPlayAgain()
    {
        TNotes Notes;
        TPlayer Player;
        Player.SetFormat(16, 1, 22050, &ServeSamples, Notes.Sink());
        Player.SetBufferSize(32768);
        QVERIFY(Player.Play(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        Player.Stop();
        QVERIFY(!Player.Active());
        QCOMPARE(Notes.Finished(), 0);
        Notes.Clear();
        QVERIFY(Player.Play(1));
        QVERIFY(Notes.WaitFinished(1, PlayTimeout));
        const std::vector<TNotes::TNote> Got = Notes.Notes();
        QCOMPARE(Got.front().Position, 32768);
        QCOMPARE(Got.back().Position, static_cast<std::int32_t>(Samples.size() * 2));
    }

    // A server that goes away during playback ends it the normal way: every buffer is
    // reported, no sooner than it would have played, and the finished notification comes.
    void lostServerEndsPlayback()
    {
        TPulseServer Own;
        QVERIFY2(Own.Start(true), qPrintable(Own.Error()));
        const QByteArray Sink = qgetenv("PULSE_SINK"); // the default sink of the private server
        qunsetenv("PULSE_SINK");
        const auto RestoreSink = qScopeGuard([&] { qputenv("PULSE_SINK", Sink); });
        InstallWaveBackend(std::make_shared<TPulseWaveBackend>());
        TNotes Notes;
        TPlayer Player;
        Player.SetFormat(16, 1, 22050, &ServeSamples, Notes.Sink());
        Player.SetBufferSize(32768);
        Notes.Clear();
        QVERIFY(Player.Play(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        Own.Stop();
        QVERIFY(Notes.WaitFinished(1, PlayTimeout));
        QVERIFY(!Player.Active());
        const auto [position, finished, when] = Notes.Notes().back();
        QCOMPARE(position, static_cast<std::int32_t>(Samples.size() * 2));
        const auto Heard = std::chrono::microseconds(std::int64_t{position} * 1'000'000 / TFormat{}.BytesPerSecond());
        QVERIFY(when + std::chrono::milliseconds(30) >= Heard);
    }

    // Where nothing listens, Play returns false at once, the player stays closed and
    // keeps the reason in words.
    void refusedConnectionFailsPlay()
    {
        QTemporaryDir Dir;
        const QByteArray Saved = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:" + Dir.filePath(QStringLiteral("native")).toLocal8Bit());
        const auto RestoreServer = qScopeGuard([&] { qputenv("PULSE_SERVER", Saved); });
        InstallWaveBackend(std::make_shared<TPulseWaveBackend>());
        TPlayer Player;
        Player.SetFormat(16, 1, 22050, &ServeSamples, nullptr);
        QVERIFY(!Player.Play(1));
        QVERIFY(!Player.Active());
        QCOMPARE(QByteArray::fromStdString(Player.TakeDeviceError()), QByteArray("Connection refused"));
        bool Traced = false;
        for (const std::string& Line : TakeTraceLines())
            Traced = Traced || Line == "device not opened: Connection refused";
        QVERIFY(Traced);
    }

    // A server that takes the connection and never answers does not hold Play up: Play
    // returns long before the device's 5 s wait could have passed, and the failure comes
    // later, once, as the finished notification with the reason kept; a second Play does
    // the same. A Stop during the wait returns as soon, the connection is let go, and the
    // stopped playback reports nothing, also after the wait would have ended.
    void silentServerFailsLater()
    {
        const TSilentSoundServer Silent;
        QVERIFY(Silent.Listening());
        InstallWaveBackend(std::make_shared<TPulseWaveBackend>());
        TNotes Notes;
        TPlayer Player;
        Player.SetFormat(16, 1, 22050, &ServeSamples, Notes.Sink());
        const auto Timeout = std::chrono::seconds(5); // the device's wait for an answer
        using TClock = std::chrono::steady_clock;
        for (int Round = 1; Round <= 2; ++Round) {
            Notes.Clear();
            const TClock::time_point Before = TClock::now();
            QVERIFY(Player.Play(1));
            QVERIFY(TClock::now() - Before < Timeout);
            QVERIFY(Player.Active());
            QVERIFY(Notes.WaitFinished(1, 4 * Timeout));
            QVERIFY(Notes.Notes().back().When >= Timeout - std::chrono::milliseconds(100));
            QVERIFY(!Player.Active());
            QCOMPARE(QByteArray::fromStdString(Player.TakeDeviceError()), QByteArray("no sound server answered"));
            QCOMPARE(Silent.Accepted(), Round);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            QCOMPARE(Notes.Finished(), 1);
        }

        Notes.Clear();
        QVERIFY(Player.Play(1));
        QTRY_COMPARE_WITH_TIMEOUT(Silent.Accepted(), 3, 4000);
        const TClock::time_point Before = TClock::now();
        Player.Stop();
        QVERIFY(TClock::now() - Before < Timeout);
        QVERIFY(!Player.Active());
        QTRY_COMPARE_WITH_TIMEOUT(Silent.ClosedByClient(), 3, 4000);
        // Past the moment the stopped device would have given up.
        std::this_thread::sleep_for(Timeout + std::chrono::milliseconds(500));
        QCOMPARE(Notes.Count(), 0);
        QCOMPARE(QByteArray::fromStdString(Player.TakeDeviceError()), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestPulsePlayer)
#include "tst_PulsePlayer.moc"
