// In-process decoding speed, reported per sample ("ns/sample" is in seconds; 1.2n is
// 1.2 ns).
//   AdpcmDecode: codes already in memory, one player buffer's worth per iteration.
//   AudFill:     whole fills from a file in the page cache, gathering included.

#include "AudBuilder.h"

#include "aud/AdpcmDecoder.h"
#include "aud/AudFile.h"
#include "aud/AudFill.h"
#include "stream/FillProc.h"
#include "stream/OutputFormat.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t CodesPerFill = 16384;

void SetPerSample(benchmark::State& State, std::size_t Samples)
{
    State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations() * Samples));
    State.counters["ns/sample"] = benchmark::Counter(
        static_cast<double>(Samples), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void AdpcmDecodeBench(benchmark::State& State)
{
    std::minstd_rand Random(1);
    std::vector<std::uint8_t> Codes(CodesPerFill);
    for (auto& Code : Codes)
        Code = static_cast<std::uint8_t>(Random() & 0x0F);
    std::vector<std::uint8_t> Out(2 * CodesPerFill);
    TAdpcmState Decoder;
    for (auto _ : State) {
        AdpcmDecode(Codes.data(), Codes.size(), Out.data(), Decoder);
        benchmark::DoNotOptimize(Out.data());
        benchmark::ClobberMemory();
    }
    SetPerSample(State, CodesPerFill);
}
BENCHMARK(AdpcmDecodeBench);

// A file of full 512-byte chunks, one minute of sound at 22050 Hz.
std::string MakeFile()
{
    char Path[] = "/tmp/bench_aud_decode.XXXXXX";
    const int Handle = mkstemp(Path);
    if (Handle < 0)
        std::abort();
    const std::string Bytes = AudBuilder::Build({.Chunks = AudBuilder::FullChunks(22050 * 60 / 1024), .Seed = 2}).Bytes;
    if (write(Handle, Bytes.data(), Bytes.size()) != static_cast<ssize_t>(Bytes.size()))
        std::abort();
    close(Handle);
    return Path;
}

void AudFillBench(benchmark::State& State)
{
    const std::string Path = MakeFile();
    TAudFile File;
    if (!File.Open(Path))
        std::abort();
    AudFillSetFile(&File);
    std::vector<std::uint8_t> Buffer(OutputBufferSize);
    std::size_t Samples = 0;
    bool Restart = true;
    for (auto _ : State) {
        std::int32_t Len = OutputBufferSize;
        Restart = AudFill(Buffer.data(), Len, Restart) != frMore;
        Samples += static_cast<std::size_t>(Len) / 2;
        benchmark::DoNotOptimize(Buffer.data());
    }
    State.counters["ns/sample"]
        = benchmark::Counter(static_cast<double>(Samples), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    AudFillSetFile(nullptr);
    std::remove(Path.c_str());
}
BENCHMARK(AudFillBench);

} // namespace

BENCHMARK_MAIN();
