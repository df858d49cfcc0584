// Plays a known stream through TPlayer on the sound server while a recorder listens on
// the sink's monitor, and reports what reached the sink and when the player said so:
//   gaps       runs of silence inside the sound (inserted silence), and frames missing
//   underflow  the device's underflow reports before the final drain began
//   report     for every progress notification, the time from the moment its last frame
//              reached the recorder to the notification (min, median, 90th percentile, max)
//   end        from the last frame at the recorder to the finished notification
// The recorder (parec at 5 ms) adds its own few milliseconds: a report that comes at once
// shows as a few milliseconds early.
//
//   bench_player_timing RATE CHANNELS SECONDS [PASSES]    (needs a sound server)
// The sink recorded is PULSE_SINK's, else the server's default sink.

#include "audio/Player.h"
#include "audio/PulseWaveBackend.h"
#include "audio/Trace.h"
#include "audio/WaveBackend.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;
const TClock::time_point Epoch = TClock::now();

double Ms(TClock::time_point When) { return std::chrono::duration<double, std::milli>(When - Epoch).count(); }

int Channels = 1;
std::int64_t PassFrames = 0;
std::int64_t Served = 0;

// Frame k holds (k % 32000) + 1 on every channel: never silent.
std::uint8_t Fill(void* Buffer, std::int32_t& Len, bool Restart)
{
    if (Restart)
        Served = 0;
    const std::int64_t Frames = std::min<std::int64_t>(Len / (2 * Channels), PassFrames - Served);
    auto* Out = static_cast<std::int16_t*>(Buffer);
    for (std::int64_t Frame = 0; Frame < Frames; ++Frame)
        for (int Channel = 0; Channel < Channels; ++Channel)
            *Out++ = static_cast<std::int16_t>((Served + Frame) % 32000 + 1);
    Served += Frames;
    Len = static_cast<std::int32_t>(Frames * 2 * Channels);
    return Served == PassFrames ? frEnd : frMore;
}

std::mutex Lock;
std::condition_variable Changed;
struct TNote {
    std::int32_t Position;
    bool Finished;
    TClock::time_point When;
};
std::vector<TNote> Notes;
int Underflows = 0;
bool Draining = false;

void Trace(const char* Line)
{
    std::lock_guard Guard(Lock);
    if (std::strncmp(Line, "drain begun", 11) == 0)
        Draining = true;
    if (std::strncmp(Line, "underflow", 9) == 0 && !Draining)
        ++Underflows;
    std::fprintf(stderr, "%9.1f ms  %s\n", Ms(TClock::now()), Line);
}

struct TRead {
    TClock::time_point When;
    std::int64_t Sound; // frames of sound (not silent) recorded up to here
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s RATE CHANNELS SECONDS [PASSES]\n", argv[0]);
        return 2;
    }
    const int Rate = std::atoi(argv[1]);
    Channels = std::atoi(argv[2]);
    PassFrames = static_cast<std::int64_t>(std::atof(argv[3]) * Rate);
    const int Passes = argc > 4 ? std::atoi(argv[4]) : 1;
    const int FrameBytes = 2 * Channels;

    const char* Sink = std::getenv("PULSE_SINK");
    const std::string Monitor = Sink != nullptr ? std::string(Sink) + ".monitor" : std::string("@DEFAULT_MONITOR@");
    const std::string Command = "exec parec --raw --format=s16le --latency-msec=5 --rate=" + std::to_string(Rate)
                                + " --channels=" + std::to_string(Channels) + " --device=" + Monitor;
    FILE* Recorder = popen(Command.c_str(), "r");
    if (Recorder == nullptr)
        return 1;
    std::vector<TRead> Reads;
    std::int64_t Silent = 0, SilentRuns = 0, SilentFrames = 0; // silence after sound began
    std::atomic<bool> Recording{true};
    std::thread Reader([&] {
        std::vector<std::int16_t> Block(256 * Channels);
        std::int64_t Sound = 0;
        while (Recording.load()) {
            const std::size_t Got = std::fread(Block.data(), FrameBytes, 256, Recorder);
            if (Got == 0)
                break;
            const TClock::time_point When = TClock::now();
            for (std::size_t Frame = 0; Frame < Got; ++Frame) {
                if (Block[Frame * Channels] != 0) {
                    if (Silent > 0 && Sound > 0) {
                        ++SilentRuns;
                        SilentFrames += Silent;
                    }
                    Silent = 0;
                    ++Sound;
                } else {
                    ++Silent;
                }
            }
            Reads.push_back({When, Sound});
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    SetAudioTraceSink(&Trace);
    InstallWaveBackend(std::make_shared<TPulseWaveBackend>());
    TPlayer Player;
    Player.SetFormat(16, static_cast<std::uint8_t>(Channels), Rate, &Fill, [](std::int32_t Position, bool Finished) {
        std::lock_guard Guard(Lock);
        Notes.push_back({Position, Finished, TClock::now()});
        std::fprintf(stderr, "%9.1f ms  notification %d%s\n", Ms(Notes.back().When), Position, Finished ? " finished" : "");
        Changed.notify_all();
    });
    Player.SetBufferCount(4);
    Player.SetBufferSize(32768);
    const TClock::time_point Started = TClock::now();
    if (!Player.Play(Passes)) {
        std::fprintf(stderr, "Play failed: %s\n", Player.TakeDeviceError().c_str());
        return 1;
    }
    {
        std::unique_lock Guard(Lock);
        Changed.wait(Guard, [] { return !Notes.empty() && Notes.back().Finished; });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    Recording = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pclose(Recorder);
    Reader.join();
    SetAudioTraceSink(nullptr);

    // When frame F (counted in sound frames) reached the recorder.
    const auto Arrival = [&](std::int64_t Frame) -> const TRead* {
        const auto At = std::lower_bound(Reads.begin(), Reads.end(), Frame,
                                         [](const TRead& Read, std::int64_t F) { return Read.Sound < F; });
        return At == Reads.end() ? nullptr : &*At;
    };
    std::vector<double> Delays;
    std::int64_t PassBase = 0, Last = 0;
    for (const TNote& Note : Notes) {
        if (Note.Finished)
            break;
        if (Note.Position < Last)
            PassBase += PassFrames;
        Last = Note.Position;
        if (Note.Position == 0)
            continue;
        if (const TRead* Read = Arrival(PassBase + Note.Position / FrameBytes)) {
            Delays.push_back(Ms(Note.When) - Ms(Read->When));
            std::fprintf(stderr, "report of %d: %.0f ms after its last frame\n", Note.Position, Delays.back());
        }
    }
    std::sort(Delays.begin(), Delays.end());
    const std::int64_t Expected = PassFrames * Passes;
    const std::int64_t Recorded = Reads.empty() ? 0 : Reads.back().Sound;
    // The last frame of sound at the recorder (a rewinding sink's monitor may lose a few
    // at the start, so the count can fall short of the stream's).
    const TRead* End = Reads.empty() ? nullptr : Arrival(Reads.back().Sound);
    const double EndMs = End != nullptr ? Ms(Notes.back().When) - Ms(End->When) : -1;
    const auto Pick = [&](double Share) { return Delays.empty() ? 0.0 : Delays[static_cast<std::size_t>(Share * (Delays.size() - 1))]; };
    std::printf("%d Hz x%d, %.1f s x%d: frames %lld of %lld, %lld gaps (%lld frames of silence), underflows %d, "
                "report ms min %.0f median %.0f p90 %.0f max %.0f (%zu reports), end %.0f ms after the sound, "
                "%.2f s from Play to finished\n",
                Rate, Channels, static_cast<double>(PassFrames) / Rate, Passes, static_cast<long long>(Recorded),
                static_cast<long long>(Expected), static_cast<long long>(SilentRuns), static_cast<long long>(SilentFrames),
                Underflows, Pick(0), Pick(0.5), Pick(0.9), Pick(1), Delays.size(), EndMs,
                std::chrono::duration<double>(Notes.back().When - Started).count());
    return 0;
}
