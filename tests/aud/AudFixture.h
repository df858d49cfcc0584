#pragma once

// Small AUD files made in the tests: a header, then chunks whose packed bytes are a
// fixed pseudo-random pattern, so every sample differs from its neighbours.

#include "aud/AdpcmDecoder.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <random>
#include <vector>

namespace AudFixture {

inline QByteArray Header(std::uint8_t Flags = 2, std::uint8_t Compression = 99, std::uint16_t Frequency = 22050,
                         std::uint32_t DataSize = 0, std::uint32_t OutputSize = 0)
{
    QByteArray Bytes;
    auto Put = [&Bytes](std::uint32_t Value, int Width) {
        for (int I = 0; I < Width; ++I)
            Bytes.append(static_cast<char>((Value >> (8 * I)) & 0xFF));
    };
    Put(Frequency, 2);
    Put(DataSize, 4);
    Put(OutputSize, 4);
    Put(Flags, 1);
    Put(Compression, 1);
    return Bytes;
}

// One chunk as it stands in a file: its header declares PackedSize and UnpackedSize
// (by default four times PackedSize), but only Present packed bytes follow (by
// default all of them), as at the end of a file cut short.
struct TChunk {
    int PackedSize = 512;
    int UnpackedSize = -1;
    int Present = -1;
};

inline std::vector<TChunk> FullChunks(int Count)
{
    return std::vector<TChunk>(static_cast<std::size_t>(Count), TChunk{});
}

// The chunk stream of a file and the codes its packed bytes carry, in stream order.
struct TStream {
    QByteArray Bytes;
    std::vector<std::uint8_t> Codes;
};

inline TStream Stream(const std::vector<TChunk>& Chunks, unsigned Seed = 1)
{
    std::minstd_rand Random(Seed);
    TStream Result;
    for (const TChunk& Chunk : Chunks) {
        const int Unpacked = Chunk.UnpackedSize < 0 ? 4 * Chunk.PackedSize : Chunk.UnpackedSize;
        const int Present = Chunk.Present < 0 ? Chunk.PackedSize : Chunk.Present;
        const char Head[8] = {static_cast<char>(Chunk.PackedSize & 0xFF),
                              static_cast<char>(Chunk.PackedSize >> 8),
                              static_cast<char>(Unpacked & 0xFF),
                              static_cast<char>(Unpacked >> 8),
                              static_cast<char>(0xAF),
                              static_cast<char>(0xDE),
                              0,
                              0};
        Result.Bytes.append(Head, 8);
        for (int I = 0; I < Present; ++I) {
            const auto Byte = static_cast<std::uint8_t>(Random() & 0xFF);
            Result.Bytes.append(static_cast<char>(Byte));
            Result.Codes.push_back(Byte & 0x0F);
            Result.Codes.push_back(Byte >> 4);
        }
    }
    return Result;
}

// The samples of a whole code stream, decoded in one piece from the reset state.
inline QByteArray Decoded(const std::vector<std::uint8_t>& Codes)
{
    QByteArray Samples(static_cast<qsizetype>(2 * Codes.size()), '\0');
    TAdpcmState State;
    AdpcmDecode(Codes.data(), Codes.size(), Samples.data(), State);
    return Samples;
}

inline bool WriteFile(const QString& Path, const QByteArray& Bytes)
{
    QFile File(Path);
    return File.open(QIODevice::WriteOnly | QIODevice::Truncate) && File.write(Bytes) == Bytes.size();
}

} // namespace AudFixture
