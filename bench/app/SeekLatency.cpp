// Time from a move (what a key press does: TPlayback::SeekTo on the window's thread) to
// the new place's first sample at the sink. The file is 10 s of silence, then loud: the
// playback runs in the silence, the move goes to the loud part, and a recorder on the
// sink's monitor (parec at 5 ms fragments, on a thread of its own) notes when the first
// sample that is not silence arrives, less the samples that followed it in the same read.
// Prints the time of each run in milliseconds, one a line.
//
//   bench_seek_latency FILE_DIR RUNS     (PULSE_SINK names the sink to record)
#include "AudBuilder.h"

#include "app/Playback.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;
constexpr int Rate = 22050;
constexpr int SilentChunks = 108; // 1024 codes each: 5.0 s
constexpr int LoudChunks = 22;

// Records the sink's monitor as 16-bit mono at Rate and notes the arrival of the first
// sample that is not silence after Arm.
class TRecorder {
public:
    bool Start()
    {
        std::string Sink = qEnvironmentVariable("PULSE_SINK").toStdString();
        const std::string Source = Sink.empty() ? "@DEFAULT_MONITOR@" : Sink + ".monitor";
        const std::string Command = "exec parec -d " + Source
            + " --raw --format=s16le --rate=22050 --channels=1 --latency-msec=5 2>/dev/null";
        FPipe = ::popen(Command.c_str(), "r");
        if (FPipe == nullptr)
            return false;
        FThread = std::thread([this] { Read(); });
        return true;
    }
    ~TRecorder()
    {
        FDone = true;
        if (FPipe != nullptr)
            ::pclose(FPipe); // ends parec; the read returns
        if (FThread.joinable())
            FThread.join();
    }
    void Arm()
    {
        FHeard = TClock::time_point::min().time_since_epoch().count();
        FArmed = true;
    }
    bool Heard(TClock::time_point& At) const
    {
        const auto Count = FHeard.load();
        if (Count == TClock::time_point::min().time_since_epoch().count())
            return false;
        At = TClock::time_point(TClock::duration(Count));
        return true;
    }

private:
    void Read()
    {
        std::int16_t Samples[4096];
        const int Fd = ::fileno(FPipe);
        while (!FDone) {
            const ssize_t Got = ::read(Fd, Samples, sizeof Samples);
            const TClock::time_point Now = TClock::now();
            if (Got <= 0)
                return;
            if (!FArmed)
                continue;
            const auto Count = static_cast<std::size_t>(Got) / 2;
            for (std::size_t Index = 0; Index < Count; ++Index) {
                if (Samples[Index] != 0) {
                    const auto Later = std::chrono::duration<double>(double(Count - Index) / Rate);
                    FHeard = (Now - std::chrono::duration_cast<TClock::duration>(Later)).time_since_epoch().count();
                    FArmed = false;
                    break;
                }
            }
        }
    }

    FILE* FPipe = nullptr;
    std::thread FThread;
    std::atomic<bool> FDone{false};
    std::atomic<bool> FArmed{false};
    std::atomic<TClock::rep> FHeard{0};
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_seek_latency FILE_DIR RUNS\n");
        return 2;
    }
    const QString Path = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/seek.aud");
    const int Runs = std::atoi(argv[2]);
    // Codes 0 keep IMA ADPCM at 0: silence. Then codes that climb at full steps.
    std::string Packed(SilentChunks * 512, '\0');
    for (int Chunk = 0; Chunk < LoudChunks; ++Chunk)
        Packed += std::string(8, '\x77') + [] {
            std::string Pairs;
            for (int Pair = 0; Pair < 252; ++Pair)
                Pairs += "\x17\x71";
            return Pairs;
        }();
    const AudBuilder::TAud Aud = AudBuilder::Build(
        {.Frequency = Rate, .Chunks = AudBuilder::FullChunks(SilentChunks + LoudChunks), .Packed = Packed});
    QFile File(Path);
    if (!File.open(QIODevice::WriteOnly)
        || File.write(Aud.Bytes.data(), qint64(Aud.Bytes.size())) != qint64(Aud.Bytes.size()))
        return 1;
    File.close();

    TRecorder Recorder;
    if (!Recorder.Start())
        return 1;
    TPlayback Model;
    Model.CreatePlayer();
    if (!Model.Load(QFile::encodeName(Path)))
        return 1;
    // The loud part begins at sample SilentChunks * 1024.
    const auto LoudStart = std::chrono::microseconds(std::int64_t{SilentChunks} * 1024 * 1000000 / Rate + 1);
    for (int Run = 0; Run < Runs; ++Run) {
        Model.Play();
        QTest::qWait(1000); // the stream runs, in the silence
        Recorder.Arm();
        const TClock::time_point Key = TClock::now();
        Model.SeekTo(LoudStart);
        TClock::time_point Heard;
        QElapsedTimer Waited;
        Waited.start();
        while (!Recorder.Heard(Heard) && Waited.elapsed() < 3000)
            QTest::qWait(1);
        if (Recorder.Heard(Heard))
            std::printf("%.1f\n", std::chrono::duration<double, std::milli>(Heard - Key).count());
        else
            std::printf("-\n");
        std::fflush(stdout);
        Model.Stop();
        QTest::qWait(200);
    }
    return 0;
}
