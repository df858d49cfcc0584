// The player on the real sound server: what reaches the sink, sample for sample, and when
// the notifications come. Uses the server PULSE_SERVER names, or starts a private one.

#include "PulseServer.h"
#include "audio/Player.h"
#include "audio/PulseWaveBackend.h"

#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;
constexpr int BytesPerSecond = 44100;

// A known stream: pseudo-random samples, none of them 0, so silence is easy to tell apart
// and the stream's place in a recording is unique.
std::vector<std::int16_t> Samples;
std::size_t Served = 0; // samples handed out in this pass

void MakeSamples(std::size_t Count)
{
    Samples.resize(Count);
    std::uint32_t state = 12345;
    for (auto& sample : Samples) {
        state = state * 1664525u + 1013904223u;
        auto value = static_cast<std::int16_t>(state >> 16);
        sample = value == 0 ? std::int16_t{1} : value;
    }
}

std::uint8_t ServeSamples(void* Buffer, std::int32_t& Len, bool Restart)
{
    if (Restart) {
        Served = 0;
    }
    const std::size_t wanted = static_cast<std::size_t>(Len) / 2;
    const std::size_t count = std::min(wanted, Samples.size() - Served);
    std::memcpy(Buffer, Samples.data() + Served, count * 2);
    Served += count;
    Len = static_cast<std::int32_t>(count * 2);
    return Served == Samples.size() ? frEnd : frMore;
}

std::vector<std::int16_t> ToSamples(const QByteArray& Pcm)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(Pcm.size()) / 2);
    std::memcpy(samples.data(), Pcm.constData(), samples.size() * 2);
    return samples;
}

// Notifications with the time they came, relative to a start.
struct TTimedNotes {
    std::mutex Lock;
    std::condition_variable Changed;
    TClock::time_point Start;
    std::vector<std::tuple<std::int32_t, bool, TClock::duration>> Notes;
    bool Finished = false;

    TPlayerNotify Sink()
    {
        return [this](std::int32_t Position, bool Done) {
            std::lock_guard lock(Lock);
            Notes.emplace_back(Position, Done, TClock::now() - Start);
            Finished = Finished || Done;
            Changed.notify_all();
        };
    }

    bool WaitFinished()
    {
        std::unique_lock lock(Lock);
        return Changed.wait_for(lock, std::chrono::seconds(30), [this] { return Finished; });
    }
};

} // namespace

class TestPulsePlayer : public QObject {
    Q_OBJECT

    TPulseServer Server;

    // Plays the known stream through a player with the program's settings, pausing for
    // PauseFor after PauseAt if PauseFor is set; returns the recording of the sink.
    QByteArray PlayAndRecord(TTimedNotes& Notes, std::chrono::milliseconds PauseAt = {},
                             std::chrono::milliseconds PauseFor = {})
    {
        TSinkRecorder recorder;
        if (!recorder.Start()) {
            return {};
        }
        TPlayer player;
        player.SetFormat(16, 1, 22050, &ServeSamples, Notes.Sink());
        player.SetBufferCount(4);
        player.SetBufferSize(32768);
        Notes.Start = TClock::now();
        if (!player.Play(1)) {
            return {};
        }
        if (PauseFor.count() > 0) {
            std::this_thread::sleep_for(PauseAt);
            player.Pause();
            std::this_thread::sleep_for(PauseFor);
            player.Resume();
        }
        if (!Notes.WaitFinished()) {
            return {};
        }
        recorder.WaitForMore(BytesPerSecond / 2);
        return recorder.Stop();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(Server.Start(), qPrintable(Server.Error()));
        QVERIFY2(Server.UseExactSink(), qPrintable(Server.Error()));
        MakeSamples(22050 * 3 + 1234); // a little over 3 s: 4 whole buffers and a part
    }

    void init() { InstallWaveBackend(std::make_shared<TPulseWaveBackend>()); }
    void cleanup() { InstallWaveBackend(nullptr); }

    // The stream arrives at the sink whole and in one piece, last sample included, and
    // no notification comes before the sound it reports has played.
    void playsEverySampleOnTime()
    {
        TTimedNotes notes;
        const std::vector<std::int16_t> recorded = ToSamples(PlayAndRecord(notes));
        QVERIFY(!recorded.empty());

        const auto first = std::find_if(recorded.begin(), recorded.end(), [](std::int16_t s) { return s != 0; });
        QVERIFY(first != recorded.end());
        const auto at = static_cast<std::size_t>(first - recorded.begin());
        QVERIFY2(recorded.size() - at >= Samples.size(), "the recording ends before the stream");
        for (std::size_t i = 0; i < Samples.size(); ++i) {
            if (recorded[at + i] != Samples[i]) {
                QFAIL(qPrintable(QStringLiteral("sample %1 of %2 differs").arg(i).arg(Samples.size())));
            }
        }
        for (std::size_t i = at + Samples.size(); i < recorded.size(); ++i) {
            QCOMPARE(recorded[i], std::int16_t{0});
        }

        std::lock_guard lock(notes.Lock);
        const std::int32_t total = static_cast<std::int32_t>(Samples.size() * 2);
        QCOMPARE(std::get<0>(notes.Notes.back()), total);
        QVERIFY(std::get<1>(notes.Notes.back()));
        const auto slack = std::chrono::milliseconds(30);
        for (const auto& [position, finished, when] : notes.Notes) {
            const auto heard = std::chrono::microseconds(std::int64_t{position} * 1'000'000 / BytesPerSecond);
            QVERIFY2(when + slack >= heard,
                     qPrintable(QStringLiteral("notification %1%2 came after %3 ms")
                                    .arg(position)
                                    .arg(finished ? QStringLiteral("!") : QString())
                                    .arg(std::chrono::duration_cast<std::chrono::milliseconds>(when).count())));
        }
    }

    // Pause and resume lose and repeat nothing: without the silence of the pause the
    // recording is the stream.
    void pauseLosesNothing()
    {
        TTimedNotes notes;
        const std::vector<std::int16_t> recorded = ToSamples(
            PlayAndRecord(notes, std::chrono::milliseconds(1100), std::chrono::milliseconds(700)));
        QVERIFY(!recorded.empty());
        std::vector<std::int16_t> sound;
        std::copy_if(recorded.begin(), recorded.end(), std::back_inserter(sound), [](std::int16_t s) { return s != 0; });
        QCOMPARE(sound.size(), Samples.size());
        QVERIFY(sound == Samples);
        // The pause shows as silence inside the stream, about as long as it lasted.
        const auto first = std::find_if(recorded.begin(), recorded.end(), [](std::int16_t s) { return s != 0; });
        const auto last = std::find_if(recorded.rbegin(), recorded.rend(), [](std::int16_t s) { return s != 0; });
        const auto span = static_cast<std::size_t>(recorded.rend() - last) - static_cast<std::size_t>(first - recorded.begin());
        QVERIFY(span >= Samples.size() + 22050 / 2);
    }

    // A stop in the middle flushes the stream without a notification, and the next Play
    // plays from the beginning to the end.
    void stopThenPlayAgain()
    {
        TTimedNotes notes;
        TPlayer player;
        player.SetFormat(16, 1, 22050, &ServeSamples, notes.Sink());
        player.SetBufferSize(32768);
        QVERIFY(player.Play(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        player.Stop();
        QVERIFY(!player.Active());
        {
            std::lock_guard lock(notes.Lock);
            QVERIFY(!notes.Finished);
            notes.Notes.clear();
        }
        notes.Start = TClock::now();
        QVERIFY(player.Play(1));
        QVERIFY(notes.WaitFinished());
        std::lock_guard lock(notes.Lock);
        QCOMPARE(std::get<0>(notes.Notes.front()), 32768);
        QCOMPARE(std::get<0>(notes.Notes.back()), static_cast<std::int32_t>(Samples.size() * 2));
    }

    // A server that goes away during playback ends it the normal way: every buffer is
    // reported, no sooner than it would have played, and the finished notification comes.
    void lostServerEndsPlayback()
    {
        TPulseServer own;
        QVERIFY2(own.Start(true), qPrintable(own.Error()));
        const QByteArray sink = qgetenv("PULSE_SINK"); // the default sink of the private server
        qunsetenv("PULSE_SINK");
        const auto restoreSink = qScopeGuard([&] { qputenv("PULSE_SINK", sink); });
        InstallWaveBackend(std::make_shared<TPulseWaveBackend>());
        TTimedNotes notes;
        TPlayer player;
        player.SetFormat(16, 1, 22050, &ServeSamples, notes.Sink());
        player.SetBufferSize(32768);
        notes.Start = TClock::now();
        QVERIFY(player.Play(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        own.Stop();
        QVERIFY(notes.WaitFinished());
        QVERIFY(!player.Active());
        std::lock_guard lock(notes.Lock);
        const auto& [position, finished, when] = notes.Notes.back();
        QCOMPARE(position, static_cast<std::int32_t>(Samples.size() * 2));
        const auto heard = std::chrono::microseconds(std::int64_t{position} * 1'000'000 / BytesPerSecond);
        QVERIFY(when + std::chrono::milliseconds(30) >= heard);
    }

    // Without a server, Play returns false at once and the player stays closed.
    void noServerFailsPlay()
    {
        const QByteArray saved = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:/nonexistent/sonorel/native");
        InstallWaveBackend(std::make_shared<TPulseWaveBackend>());
        TPlayer player;
        player.SetFormat(16, 1, 22050, &ServeSamples, nullptr);
        const bool played = player.Play(1);
        qputenv("PULSE_SERVER", saved);
        QVERIFY(!played);
        QVERIFY(!player.Active());
    }
};

QTEST_GUILESS_MAIN(TestPulsePlayer)
#include "tst_PulsePlayer.moc"
