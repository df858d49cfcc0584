// Plays a stream through TPlayer on the sound server and reports what it costs: CPU time
// (user + system, whole process) over wall time, and how many heap allocations each
// thread made while the playback ran steadily. Allocations are counted by wrapping
// malloc, calloc and realloc (operator new goes through malloc), per thread role:
//   refill      inside the player's completion routine on the completion thread
//               (position, notifications, the fill procedure, the write to the device)
//   completion  the completion thread outside the player's completion routine (the
//               device layer delivering the buffers)
//   other       every other thread (the caller's, libpulse's main loop threads)
// The player's completion routine is told apart by a backend that wraps the sound
// server's and marks the thread while the player's callback runs.
//
//   bench_player_cost [SECONDS]    (default 60; needs a sound server, see player-cost.sh)

#include "audio/Player.h"
#include "audio/PulseWaveBackend.h"
#include "audio/WaveBackend.h"
#include "stream/OutputFormat.h"

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);

namespace {

enum TRole {
    RoleOther,
    RoleCompletion,
    RoleRefill,
    RoleCount
};

std::atomic<bool> Counting{false};
std::atomic<long> Allocations[RoleCount];
thread_local int Role = RoleOther;

void Count()
{
    if (Counting.load(std::memory_order_relaxed))
        Allocations[Role].fetch_add(1, std::memory_order_relaxed);
}

} // namespace

extern "C" void* malloc(std::size_t Size)
{
    Count();
    return __libc_malloc(Size);
}

extern "C" void* calloc(std::size_t Items, std::size_t Size)
{
    Count();
    return __libc_calloc(Items, Size);
}

extern "C" void* realloc(void* Block, std::size_t Size)
{
    Count();
    return __libc_realloc(Block, Size);
}

namespace {

std::thread::id MainThread;

// The sound server's backend, with the player's callback wrapped: while it runs, the
// thread counts as "refill"; a thread that has run it counts as "completion" otherwise.
class TRoleMarkingBackend final : public TWaveBackend {
public:
    MMRESULT Open(const WAVEFORMATEX& Format, TWaveOutProc Callback, DWORD_PTR Instance,
                  std::unique_ptr<TWaveDevice>& Device) override
    {
        // One device at a time: the player opens its next device only after closing this one.
        FCallback = Callback;
        FInstance = Instance;
        return FInner.Open(Format, &Marked, reinterpret_cast<DWORD_PTR>(this), Device);
    }

private:
    static void Marked(HWAVEOUT Device, UINT Msg, DWORD_PTR Instance, DWORD_PTR Param1, DWORD_PTR Param2)
    {
        auto* Self = reinterpret_cast<TRoleMarkingBackend*>(Instance);
        const int Outer = std::exchange(Role, RoleRefill);
        Self->FCallback(Device, Msg, Self->FInstance, Param1, Param2);
        // Called inline from the owner's thread (a reset inside a stop), it stays "other".
        Role = Outer == RoleRefill || std::this_thread::get_id() == MainThread ? Outer : RoleCompletion;
    }

    TPulseWaveBackend FInner;
    TWaveOutProc FCallback = nullptr;
    DWORD_PTR FInstance = 0;
};

constexpr int Rate = OutputRate;
std::int64_t TotalSamples = 0;
std::int64_t Served = 0;
std::vector<std::int16_t> Period;

// A 441 Hz tone, copied from one period: about the cheapest fill there is, so the figures
// show the player and the device layer, not a decoder.
std::uint8_t ToneFill(void* Buffer, std::int32_t& Len, bool Restart)
{
    if (Restart)
        Served = 0;
    auto* Out = static_cast<std::int16_t*>(Buffer);
    const std::int64_t Samples = std::min<std::int64_t>(Len / 2, TotalSamples - Served);
    for (std::int64_t Index = 0; Index < Samples; ++Index)
        Out[Index] = Period[static_cast<std::size_t>((Served + Index) % static_cast<std::int64_t>(Period.size()))];
    Served += Samples;
    Len = static_cast<std::int32_t>(Samples * 2);
    if (Served == TotalSamples) {
        Counting = false; // no refill follows; the rest is the drain and the stop
        return frEnd;
    }
    return frMore;
}

double Seconds(const timeval& Time) { return static_cast<double>(Time.tv_sec) + Time.tv_usec / 1e6; }

double CpuSeconds()
{
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime);
}

} // namespace

int main(int Argc, char** Argv)
{
    const int Duration = Argc > 1 ? std::atoi(Argv[1]) : 60;
    TotalSamples = static_cast<std::int64_t>(Duration) * Rate;
    for (int Index = 0; Index < Rate / 441; ++Index)
        Period.push_back(static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * Index * 441 / Rate)));

    std::mutex Lock;
    std::condition_variable Changed;
    bool Done = false;
    MainThread = std::this_thread::get_id();
    InstallWaveBackend(std::make_shared<TRoleMarkingBackend>());
    TPlayer Player;
    Player.SetFormat(OutputBits, OutputChannels, OutputRate, &ToneFill, [&](std::int32_t, bool Finished) {
        if (Finished) {
            std::lock_guard Guard(Lock);
            Done = true;
            Changed.notify_all();
        }
    });
    Player.SetBufferCount(OutputBufferCount);
    Player.SetBufferSize(OutputBufferSize);

    const auto WallStart = std::chrono::steady_clock::now();
    const double CpuStart = CpuSeconds();
    if (!Player.Play(1)) {
        std::fprintf(stderr, "bench_player_cost: cannot open the sound device\n");
        return 1;
    }
    const auto played = std::chrono::steady_clock::now();
    // Count from the third second on: the start-up (connection, stream, ring) is done.
    std::this_thread::sleep_for(std::chrono::seconds(std::min(3, Duration / 2)));
    Counting = true;
    {
        std::unique_lock Guard(Lock);
        Changed.wait(Guard, [&] { return Done; });
    }
    const double Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - WallStart).count();
    const double Cpu = CpuSeconds() - CpuStart;
    const double UntilFinished = std::chrono::duration<double>(std::chrono::steady_clock::now() - played).count();

    std::printf("stream           %d s of %d Hz %d-bit mono, %d buffers of %d bytes\n", Duration, OutputRate,
                OutputBits, OutputBufferCount, OutputBufferSize);
    std::printf("wall time        %.3f s\n", Wall);
    std::printf("finished after   %.3f s from Play's return (the stream lasts %d s)\n", UntilFinished, Duration);
    std::printf("cpu time         %.3f s (user + system, whole process)\n", Cpu);
    std::printf("cpu load         %.3f %% of one core\n", 100.0 * Cpu / Wall);
    std::printf("allocations while playing steadily (from the %d. second to the last fill):\n",
                std::min(3, Duration / 2));
    std::printf("  refill path    %ld\n", Allocations[RoleRefill].load());
    std::printf("  completion     %ld (completion thread outside the player's routine)\n",
                Allocations[RoleCompletion].load());
    std::printf("  other threads  %ld (caller, libpulse main loop)\n", Allocations[RoleOther].load());
    return 0;
}
