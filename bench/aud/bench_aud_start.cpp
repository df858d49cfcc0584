// The CPU cost of a move in a one-hour file: AudFillSetStart and the restarting call of
// AudFill that begins the pass there, as the player makes it for a move.
//   FirstMove: on a file nothing was played or marked of yet (the file set again before
//              each move), to near its end: for IMA ADPCM every call before the start is
//              decoded once, which is what decoding and dropping from the top costs.
//   AheadMove: on such a file, to 5 seconds in: what a move costs past the part played,
//              whose calls are marked as they play.
//   LaterMove: anywhere in the file, once a first move has marked it to its end.
//   MarkAhead: marking the whole file on the marking thread (AudFillMarkAhead), the CPU
//              of the whole process; after it, any first move costs what LaterMove does.
// Files: IMA ADPCM mono at 22050 Hz, IMA ADPCM stereo at 48000 Hz, Westwood ADPCM at
// 22050 Hz (chunks of 2048 samples), each one hour long, written to /tmp while the
// benchmark runs.

#include "WestwoodChunkCodes.h"

#include "aud/AudFile.h"
#include "aud/AudFill.h"
#include "aud/AudFormat.h"
#include "stream/OutputFormat.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Seconds = 3600;

struct TBenchFile {
    std::string Path;
    TAudFormat Format;
    std::int64_t OutputBytes = 0;
};

void Put(std::vector<std::uint8_t>& Bytes, std::uint32_t Value, int Width)
{
    for (int I = 0; I < Width; ++I)
        Bytes.push_back(static_cast<std::uint8_t>(Value >> (8 * I)));
}

void Write(std::FILE* File, const std::vector<std::uint8_t>& Bytes)
{
    if (std::fwrite(Bytes.data(), 1, Bytes.size(), File) != Bytes.size())
        std::abort();
}

std::FILE* Create(std::string& Path)
{
    char Name[] = "/tmp/bench_aud_start.XXXXXX";
    const int Handle = mkstemp(Name);
    if (Handle < 0)
        std::abort();
    Path = Name;
    return fdopen(Handle, "wb");
}

// IMA ADPCM of Seconds at Rate, Channels channels: full chunks of 512 packed bytes.
TBenchFile MakeIma(int Rate, int Channels)
{
    TBenchFile Result;
    std::FILE* File = Create(Result.Path);
    const std::int64_t Codes = std::int64_t{Seconds} * Rate * Channels;
    const std::int64_t Chunks = Codes / 1024;
    std::vector<std::uint8_t> Head;
    Put(Head, static_cast<std::uint32_t>(Rate), 2);
    Put(Head, static_cast<std::uint32_t>(Chunks * 520), 4);
    Put(Head, static_cast<std::uint32_t>(Chunks * 2048), 4);
    Put(Head, Channels == 2 ? 3 : 2, 1);
    Put(Head, 99, 1);
    Write(File, Head);
    std::minstd_rand Random(1);
    std::vector<std::uint8_t> Chunk;
    for (std::int64_t I = 0; I < Chunks; ++I) {
        Chunk.clear();
        Put(Chunk, 512, 2);
        Put(Chunk, 2048, 2);
        Put(Chunk, 0xDEAF, 4);
        for (int Byte = 0; Byte < 512; Byte += 4)
            Put(Chunk, static_cast<std::uint32_t>(Random()), 4);
        Write(File, Chunk);
    }
    std::fclose(File);
    Result.Format.Codec = TAudCodec::ImaAdpcm;
    Result.Format.Channels = Channels;
    Result.Format.SampleRate = Rate;
    Result.OutputBytes = Chunks * 2048;
    return Result;
}

// Westwood ADPCM of Seconds at 22050 Hz in chunks of 2048 samples.
TBenchFile MakeWestwood()
{
    TBenchFile Result;
    std::FILE* File = Create(Result.Path);
    const std::int64_t Chunks = std::int64_t{Seconds} * 22050 / 2048;
    std::vector<std::uint8_t> Head;
    Put(Head, 22050, 2);
    Put(Head, 0, 4);
    Put(Head, static_cast<std::uint32_t>(Chunks * 2048), 4);
    Put(Head, 0, 1);
    Put(Head, 1, 1);
    Write(File, Head);
    std::minstd_rand Random(3);
    std::vector<std::uint8_t> Codes;
    std::vector<std::uint8_t> Chunk;
    for (std::int64_t I = 0; I < Chunks; ++I) {
        WestwoodChunkCodes(Random, Codes);
        Chunk.clear();
        Put(Chunk, static_cast<std::uint32_t>(Codes.size()), 2);
        Put(Chunk, 2048, 2);
        Put(Chunk, 0xDEAF, 4);
        Chunk.insert(Chunk.end(), Codes.begin(), Codes.end());
        Write(File, Chunk);
    }
    std::fclose(File);
    Result.Format.Codec = TAudCodec::WestwoodAdpcm;
    Result.OutputBytes = Chunks * 4096;
    return Result;
}

// The files, made on first use and removed at exit. 0: IMA mono 22050 Hz, 1: IMA stereo
// 48000 Hz, 2: Westwood ADPCM.
const TBenchFile& BenchFile(std::int64_t Kind)
{
    static std::vector<TBenchFile> Files(3);
    static bool Cleanup = (std::atexit([] {
                               for (const TBenchFile& File : Files)
                                   if (!File.Path.empty())
                                       std::remove(File.Path.c_str());
                           }),
                           true);
    (void)Cleanup;
    TBenchFile& File = Files[static_cast<std::size_t>(Kind)];
    if (File.Path.empty())
        File = Kind == 2 ? MakeWestwood() : MakeIma(Kind == 0 ? 22050 : 48000, Kind == 0 ? 1 : 2);
    return File;
}

void Label(benchmark::State& State)
{
    static const char* const Names[] = {"IMA mono 22050 Hz", "IMA stereo 48000 Hz", "Westwood 22050 Hz"};
    State.SetLabel(Names[State.range(0)]);
}

// One move: the start, then the player's restarting call.
void Move(std::vector<std::uint8_t>& Buffer, std::int64_t Start)
{
    AudFillSetStart(static_cast<std::int32_t>(Start));
    std::int32_t Len = OutputBufferSize;
    AudFill(Buffer.data(), Len, true);
    benchmark::DoNotOptimize(Buffer.data());
}

// The file of the benchmark's argument, opened and named in the report; the fill lets go
// of it at the end.
struct TOpenBench {
    const TBenchFile& Bench;
    TAudFile File;
    std::vector<std::uint8_t> Buffer = std::vector<std::uint8_t>(OutputBufferSize);

    explicit TOpenBench(benchmark::State& State)
        : Bench(BenchFile(State.range(0)))
    {
        if (!File.Open(Bench.Path))
            std::abort();
        Label(State);
    }
    ~TOpenBench() { AudFillSetFile(nullptr); }
    void SetFile()
    {
        AudFillSetFile(&File);
        AudFillSetFormat(Bench.Format);
    }
    void Move(std::int64_t Start) { ::Move(Buffer, Start); }
};

void FirstMove(benchmark::State& State)
{
    TOpenBench Open(State);
    for (auto _ : State) {
        Open.SetFile();
        Open.Move(Open.Bench.OutputBytes - 100000);
    }
}
BENCHMARK(FirstMove)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void AheadMove(benchmark::State& State)
{
    TOpenBench Open(State);
    for (auto _ : State) {
        Open.SetFile();
        Open.Move(std::int64_t{5} * Open.Bench.Format.OutputByteRate());
    }
}
BENCHMARK(AheadMove)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void LaterMove(benchmark::State& State)
{
    TOpenBench Open(State);
    Open.SetFile();
    Open.Move(Open.Bench.OutputBytes - 2);
    std::mt19937_64 Random(7);
    for (auto _ : State)
        Open.Move(static_cast<std::int64_t>(Random() % static_cast<std::uint64_t>(Open.Bench.OutputBytes)));
}
BENCHMARK(LaterMove)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void MarkAhead(benchmark::State& State)
{
    TOpenBench Open(State);
    AudFillSetFile(&Open.File);
    for (auto _ : State) {
        AudFillSetFormat(Open.Bench.Format);
        AudFillMarkAhead();
        while (AudFillMarking())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
BENCHMARK(MarkAhead)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

BENCHMARK_MAIN();
