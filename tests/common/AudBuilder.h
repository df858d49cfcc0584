#pragma once

// AUD files made on the spot, for the tests and the benchmarks (no Qt). A layout names the
// header's fields and the chunks; the chunks' packed bytes follow a fixed pseudo-random
// pattern, so every sample differs from its neighbours and a stream's place in a longer
// one is unique.
//
//     const AudBuilder::TAud Aud = AudBuilder::Build({.Chunks = AudBuilder::FullChunks(20, 100)});
//     ... write Aud.Bytes to a file, compare what plays with AudBuilder::Decoded(Aud.Codes) ...

#include "aud/AdpcmDecoder.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace AudBuilder {

// One chunk as it stands in a file: its header declares PackedSize and UnpackedSize
// (by default four times PackedSize), but only Present packed bytes follow (by default
// all of them), as at the end of a file cut short.
struct TChunk {
    int PackedSize = 512;
    int UnpackedSize = -1;
    int Present = -1;
};

// Count chunks of 512 packed bytes and, when LastPacked > 0, a shorter last chunk of
// LastPacked bytes.
inline std::vector<TChunk> FullChunks(int Count, int LastPacked = 0)
{
    std::vector<TChunk> Chunks(static_cast<std::size_t>(Count), TChunk{});
    if (LastPacked > 0)
        Chunks.push_back({LastPacked, -1, -1});
    return Chunks;
}

struct TLayout {
    std::uint16_t Frequency = 22050;
    std::optional<std::uint32_t> DataSize = {};   // unset: the size of the chunk data written
    std::optional<std::uint32_t> OutputSize = {}; // unset: the chunks' declared unpacked sizes added up
    std::uint8_t Flags = 2;
    std::uint8_t Compression = 99;
    std::vector<TChunk> Chunks = {};
    unsigned Seed = 1; // picks the pattern of the packed bytes
    // Packed bytes to use, in order, before the pattern: a real code stream cut into
    // chunks of other sizes.
    std::string Packed = {};
};

// A file's bytes, and the codes its packed bytes carry in stream order.
struct TAud {
    std::string Bytes;
    std::vector<std::uint8_t> Codes;
};

inline void PutLittleEndian(std::string& Bytes, std::uint32_t Value, int Width)
{
    for (int I = 0; I < Width; ++I)
        Bytes.push_back(static_cast<char>((Value >> (8 * I)) & 0xFF));
}

inline TAud Build(const TLayout& Layout)
{
    std::minstd_rand Random(Layout.Seed);
    TAud Result;
    std::string Data;
    std::uint32_t Output = 0;
    for (const TChunk& Chunk : Layout.Chunks) {
        const int Unpacked = Chunk.UnpackedSize < 0 ? 4 * Chunk.PackedSize : Chunk.UnpackedSize;
        const int Present = Chunk.Present < 0 ? Chunk.PackedSize : Chunk.Present;
        PutLittleEndian(Data, static_cast<std::uint32_t>(Chunk.PackedSize), 2);
        PutLittleEndian(Data, static_cast<std::uint32_t>(Unpacked), 2);
        PutLittleEndian(Data, 0x0000DEAFu, 4);
        Output += static_cast<std::uint32_t>(Unpacked);
        for (int I = 0; I < Present; ++I) {
            const std::size_t Next = Result.Codes.size() / 2;
            const auto Byte = Next < Layout.Packed.size() ? static_cast<std::uint8_t>(Layout.Packed[Next])
                                                          : static_cast<std::uint8_t>(Random() & 0xFF);
            Data.push_back(static_cast<char>(Byte));
            Result.Codes.push_back(Byte & 0x0F);
            Result.Codes.push_back(Byte >> 4);
        }
    }
    PutLittleEndian(Result.Bytes, Layout.Frequency, 2);
    PutLittleEndian(Result.Bytes, Layout.DataSize.value_or(static_cast<std::uint32_t>(Data.size())), 4);
    PutLittleEndian(Result.Bytes, Layout.OutputSize.value_or(Output), 4);
    PutLittleEndian(Result.Bytes, Layout.Flags, 1);
    PutLittleEndian(Result.Bytes, Layout.Compression, 1);
    Result.Bytes += Data;
    return Result;
}

// The samples (16-bit, little-endian) of a whole code stream, decoded in one piece from
// the reset state.
inline std::string Decoded(const std::vector<std::uint8_t>& Codes)
{
    std::string Samples(2 * Codes.size(), '\0');
    TAdpcmState State;
    AdpcmDecode(Codes.data(), Codes.size(), Samples.data(), State);
    return Samples;
}

} // namespace AudBuilder
