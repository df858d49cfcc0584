// In-process decoding speed, reported per sample ("ns/sample" is in seconds; 1.2n is
// 1.2 ns).
//   AdpcmDecode: codes already in memory, one player buffer's worth per iteration.
//   AdpcmDecodeStereo: the same for two channels.
//   AudFill:     whole fills from a file in the page cache, gathering included: IMA
//                ADPCM mono and stereo, and Westwood ADPCM.

#include "AudBuilder.h"
#include "WestwoodChunkCodes.h"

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

// Two benchmarks decode an array of random codes straight from memory to memory; the third writes
// a file of about a minute to /tmp and pulls it through AudFill one output buffer at a time.
// AudFill takes its file and format from state set beforehand, so AudFillBench sets both before
// its loop and puts both back afterwards. The random generators here have fixed seeds, so each run
// decodes the same data.
constexpr std::size_t CodesPerFill = 16384;

// Samples is the count for one iteration: the counter scales it by the iterations and inverts the
// rate into seconds per sample. With 16384 samples, an iteration of 19.66 us shows as 1.2n.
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
    // One code to a byte, in the low four bits, so the values are 0 to 15.
    for (auto& Code : Codes)
        Code = static_cast<std::uint8_t>(Random() & 0x0F);
    std::vector<std::uint8_t> Out(2 * CodesPerFill);
    // Carried from one iteration to the next, never reset, so each pass goes on from where the
    // last one ended.
    TAdpcmState Decoder;
    for (auto _ : State) {
        AdpcmDecode(Codes.data(), Codes.size(), Out.data(), Decoder);
        benchmark::DoNotOptimize(Out.data());
        benchmark::ClobberMemory();
    }
    SetPerSample(State, CodesPerFill);
}
BENCHMARK(AdpcmDecodeBench);

void AdpcmDecodeStereoBench(benchmark::State& State)
{
    std::minstd_rand Random(1);
    std::vector<std::uint8_t> Codes(CodesPerFill);
    for (auto& Code : Codes)
        Code = static_cast<std::uint8_t>(Random() & 0x0F);
    std::vector<std::uint8_t> Out(2 * CodesPerFill);
    // One state for each channel. The 16384 codes are the total of both channels, so the time per
    // sample counts left and right separately.
    TAdpcmState Decoder[2];
    for (auto _ : State) {
        AdpcmDecodeStereo(Codes.data(), Codes.size(), Out.data(), Decoder);
        benchmark::DoNotOptimize(Out.data());
        benchmark::ClobberMemory();
    }
    SetPerSample(State, CodesPerFill);
}
BENCHMARK(AdpcmDecodeStereoBench);

// A file of full 512-byte chunks, one minute of sound at 22050 Hz.
std::string MakeFile()
{
    // A writable array, because mkstemp puts the final name in place of the X's.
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

// One minute of Westwood ADPCM at 22050 Hz in chunks of 2048 samples.
std::string MakeWestwoodFile()
{
    char Path[] = "/tmp/bench_aud_decode.XXXXXX";
    const int Handle = mkstemp(Path);
    if (Handle < 0)
        std::abort();
    std::minstd_rand Random(3);
    // Only the last header byte, the codec, is set; AudFillBench gives the fill its format itself.
    std::vector<std::uint8_t> Bytes(12, 0);
    Bytes[11] = 1;
    std::vector<std::uint8_t> Codes;
    for (int Chunk = 0; Chunk < 22050 * 60 / 2048; ++Chunk) {
        WestwoodChunkCodes(Random, Codes);
        // Little-endian fields: packed size, 2048 (0x0800), then the marker 0x0000DEAF. A chunk
        // packs to at most 2048 bytes, one per sample, so the size fits in 16 bits.
        const std::uint8_t Head[8] = {static_cast<std::uint8_t>(Codes.size()),
                                      static_cast<std::uint8_t>(Codes.size() >> 8),
                                      0x00,
                                      0x08,
                                      0xAF,
                                      0xDE,
                                      0,
                                      0};
        Bytes.insert(Bytes.end(), Head, Head + 8);
        Bytes.insert(Bytes.end(), Codes.begin(), Codes.end());
    }
    if (write(Handle, Bytes.data(), Bytes.size()) != static_cast<ssize_t>(Bytes.size()))
        std::abort();
    close(Handle);
    return Path;
}

// Arguments: 0 IMA ADPCM mono, 1 IMA ADPCM stereo, 2 Westwood ADPCM.
void AudFillBench(benchmark::State& State)
{
    const bool Westwood = State.range(0) == 2;
    const std::string Path = Westwood ? MakeWestwoodFile() : MakeFile();
    TAudFile File;
    if (!File.Open(Path))
        std::abort();
    TAudFormat Format;
    Format.Codec = Westwood ? TAudCodec::WestwoodAdpcm : TAudCodec::ImaAdpcm;
    // Stereo reads the same kind of file as mono; only the format set here differs.
    Format.Channels = State.range(0) == 1 ? 2 : 1;
    AudFillSetFile(&File);
    AudFillSetFormat(Format);
    std::vector<std::uint8_t> Buffer(OutputBufferSize);
    std::size_t Samples = 0;
    bool Restart = true;
    for (auto _ : State) {
        // Len goes in as the room in the buffer and comes back as the bytes filled, so it is set
        // anew for each call.
        std::int32_t Len = OutputBufferSize;
        // Any result but frMore ends the pass, and the next call starts again from the top.
        Restart = AudFill(Buffer.data(), Len, Restart) != frMore;
        Samples += static_cast<std::size_t>(Len) / 2;
        benchmark::DoNotOptimize(Buffer.data());
    }
    // Samples is already the total over all iterations, hence a plain rate here.
    State.counters["ns/sample"]
        = benchmark::Counter(static_cast<double>(Samples), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // File is a local, so the fill must let go of it before it is destroyed.
    AudFillSetFile(nullptr);
    AudFillSetFormat(TAudFormat{});
    std::remove(Path.c_str());
}
BENCHMARK(AudFillBench)->Arg(0)->Arg(1)->Arg(2);

} // namespace

BENCHMARK_MAIN();
