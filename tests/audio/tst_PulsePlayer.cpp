// The player on the real sound server: what reaches the sink, sample for sample, and when
// the notifications come. Uses the server PULSE_SERVER names, or starts a private one.

#include "PcmSamples.h"
#include "PlayerNotes.h"
#include "PulseServer.h"
#include "audio/Player.h"
#include "audio/PulseWaveBackend.h"
#include "audio/Trace.h"

#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int BytesPerSecond = 44100;

// The device's trace lines, kept while a test listens.
std::mutex TraceLock;
std::vector<std::string> TraceLines;

void KeepTraceLine(const char* Line)
{
    std::lock_guard Lock(TraceLock);
    TraceLines.emplace_back(Line);
}

std::vector<std::string> TakeTraceLines()
{
    std::lock_guard Lock(TraceLock);
    return std::exchange(TraceLines, {});
}

// Whether the server is PipeWire's: its graph runs only at the rates its start script
// allows, and resamples the others.
bool OnPipeWire()
{
    QProcess Pactl;
    Pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    return Pactl.waitForFinished(5000) && Pactl.readAllStandardOutput().contains("PipeWire");
}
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

// Long enough for the whole stream and the sound server's latency.
constexpr std::chrono::seconds PlayTimeout(30);

} // namespace

class TestPulsePlayer : public QObject {
    Q_OBJECT

    TPulseServer Server;

    // Plays the known stream through a player with the program's settings, pausing for
    // PauseFor after PauseAt if PauseFor is set; returns the recording of the sink.
    QByteArray PlayAndRecord(TNotes& Notes, std::chrono::milliseconds PauseAt = {},
                             std::chrono::milliseconds PauseFor = {}, int Rate = 22050, int Channels = 1,
                             int Loops = 1)
    {
        TSinkRecorder Recorder;
        if (!Recorder.Start({}, Rate, Channels))
            return {};
        TPlayer Player;
        Player.SetFormat(16, static_cast<std::uint8_t>(Channels), Rate, &ServeSamples, Notes.Sink());
        Player.SetBufferCount(4);
        Player.SetBufferSize(32768);
        Notes.Clear();
        if (!Player.Play(Loops))
            return {};
        if (PauseFor.count() > 0) {
            std::this_thread::sleep_for(PauseAt);
            Player.Pause();
            std::this_thread::sleep_for(PauseFor);
            Player.Resume();
        }
        if (!Notes.WaitFinished(1, PlayTimeout))
            return {};
        Recorder.WaitForMore(Rate * Channels);
        return Recorder.Stop();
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

    // The stream arrives at the sink whole and in one piece, last sample included, at
    // every rate the program plays (a rate of more bytes a second than the ring's default
    // buffers hold for the server's target), and its passes follow each other with
    // nothing between. The sink never runs short of the stream before its end, the
    // device drains once, for the last buffer, and no notification comes before the
    // sound it reports has played. Short sounds fit in one buffer and end before the
    // server's start-up amount, or within a graph cycle.
    void playsEverySampleOnTime_data()
    {
        QTest::addColumn<int>("Rate");
        QTest::addColumn<int>("Channels");
        QTest::addColumn<int>("Count"); // samples of all channels in one pass
        QTest::addColumn<int>("Loops");
        QTest::newRow("4 buffers and a part") << 22050 << 1 << 22050 * 3 + 1234 << 1;
        QTest::newRow("5 ms, below the start threshold") << 22050 << 1 << 110 << 1;
        QTest::newRow("0.06 s") << 22050 << 1 << 1323 << 1;
        QTest::newRow("0.18 s") << 22050 << 1 << 3969 << 1;
        QTest::newRow("0.3 s") << 22050 << 1 << 6615 << 1;
        QTest::newRow("0.3 s, three passes") << 22050 << 1 << 6615 << 3;
        QTest::newRow("1.5 s, two passes") << 22050 << 1 << 33075 << 2;
        QTest::newRow("44100 Hz mono, 3 s") << 44100 << 1 << 44100 * 3 + 7 << 1;
        QTest::newRow("44100 Hz stereo, 3 s") << 44100 << 2 << 88200 * 3 + 14 << 1;
        QTest::newRow("48000 Hz stereo, 3 s") << 48000 << 2 << 96000 * 3 << 1;
        QTest::newRow("65535 Hz stereo, 3 s") << 65535 << 2 << 131070 * 3 << 1;
    }

    void playsEverySampleOnTime()
    {
        QFETCH(int, Rate);
        QFETCH(int, Channels);
        QFETCH(int, Count);
        QFETCH(int, Loops);
        if (Rate != 22050 && Rate != 44100 && OnPipeWire())
            QSKIP("the PipeWire graph resamples this rate");
        QVERIFY2(Server.UseExactSink(Rate, Channels), qPrintable(Server.Error()));
        MakeSamples(static_cast<std::size_t>(Count));
        const auto Restore = qScopeGuard([] { MakeSamples(DefaultCount); });
        TNotes Notes;
        const std::vector<std::int16_t> Recorded
            = PcmSamples(PlayAndRecord(Notes, {}, {}, Rate, Channels, Loops));
        QVERIFY(!Recorded.empty());

        const auto First = std::find_if(Recorded.begin(), Recorded.end(), [](std::int16_t S) { return S != 0; });
        QVERIFY(First != Recorded.end());
        const auto At = static_cast<std::size_t>(First - Recorded.begin());
        const std::size_t Expected = Samples.size() * static_cast<std::size_t>(Loops);
        QVERIFY2(Recorded.size() - At >= Expected, "the recording ends before the stream");
        for (std::size_t Index = 0; Index < Expected; ++Index)
            if (Recorded[At + Index] != Samples[Index % Samples.size()])
                QFAIL(qPrintable(QStringLiteral("sample %1 of %2 (pass %3) differs")
                                     .arg(Index % Samples.size())
                                     .arg(Samples.size())
                                     .arg(Index / Samples.size() + 1)));
        for (std::size_t Index = At + Expected; Index < Recorded.size(); ++Index)
            QCOMPARE(Recorded[Index], std::int16_t{0});

        // What the device did, in order: no underflow before the one drain.
        const std::vector<std::string> Trace = TakeTraceLines();
        int Drains = 0;
        for (const std::string& Line : Trace) {
            if (Line.starts_with("drain begun"))
                ++Drains;
            if (Line.starts_with("underflow"))
                QVERIFY2(Drains > 0, Line.c_str());
        }
        QCOMPARE(Drains, 1);

        const std::vector<TNotes::TNote> Got = Notes.Notes();
        const std::int32_t Total = static_cast<std::int32_t>(Samples.size() * 2);
        QCOMPARE(Got.back().Position, Total);
        QVERIFY(Got.back().Finished);
        const auto Slack = std::chrono::milliseconds(30);
        for (const auto& [position, finished, when] : Got) {
            const auto Heard
                = std::chrono::microseconds(std::int64_t{position} * 1'000'000 / (std::int64_t{Rate} * Channels * 2));
            QVERIFY2(when + Slack >= Heard,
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
        TNotes Notes;
        const std::vector<std::int16_t> Recorded
            = PcmSamples(PlayAndRecord(Notes, std::chrono::milliseconds(1100), std::chrono::milliseconds(700)));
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
        const auto Heard = std::chrono::microseconds(std::int64_t{position} * 1'000'000 / BytesPerSecond);
        QVERIFY(when + std::chrono::milliseconds(30) >= Heard);
    }

    // Without a server, Play returns false (at once when nothing listens, after the
    // connection's timeout when the server never answers), the player stays closed and
    // keeps the reason in words.
    void noServerFailsPlay_data()
    {
        QTest::addColumn<bool>("Listening");
        QTest::addColumn<QByteArray>("Reason");
        QTest::newRow("nothing listens") << false << QByteArray("Connection refused");
        QTest::newRow("a socket that never answers") << true << QByteArray("no sound server answered");
    }

    void noServerFailsPlay()
    {
        QFETCH(bool, Listening);
        QFETCH(QByteArray, Reason);
        QTemporaryDir Dir;
        const QByteArray Path = Dir.filePath(QStringLiteral("native")).toLocal8Bit();
        const int Socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(Socket >= 0);
        const auto CloseSocket = qScopeGuard([Socket] { ::close(Socket); });
        if (Listening) {
            // Bound and listening, never accepting: the kernel takes the connection and
            // nobody answers on it.
            sockaddr_un Address{};
            Address.sun_family = AF_UNIX;
            std::strncpy(Address.sun_path, Path.constData(), sizeof Address.sun_path - 1);
            QVERIFY(::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0);
            QVERIFY(::listen(Socket, 4) == 0);
        }
        const QByteArray Saved = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:" + Path);
        const auto RestoreServer = qScopeGuard([&] { qputenv("PULSE_SERVER", Saved); });
        InstallWaveBackend(std::make_shared<TPulseWaveBackend>());
        TPlayer Player;
        Player.SetFormat(16, 1, 22050, &ServeSamples, nullptr);
        QVERIFY(!Player.Play(1));
        QVERIFY(!Player.Active());
        QCOMPARE(QByteArray::fromStdString(Player.TakeDeviceError()), Reason);
        bool Traced = false;
        for (const std::string& Line : TakeTraceLines())
            Traced = Traced || Line == "device not opened: " + Reason.toStdString();
        QVERIFY(Traced);
    }
};

QTEST_GUILESS_MAIN(TestPulsePlayer)
#include "tst_PulsePlayer.moc"
