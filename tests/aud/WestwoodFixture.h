#pragma once

// Westwood ADPCM chunks made in the tests. Any well-formed code stream is valid input,
// so a chunk is a random sequence of codes of every kind that adds up exactly to the
// samples it declares, or a stored chunk of random samples.

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace WestwoodFixture {

struct TChunk {
    QByteArray Packed;
    int OutSize = 0;
};

inline TChunk StoredChunk(std::minstd_rand& Random, int OutSize)
{
    TChunk Chunk{QByteArray(OutSize, '\0'), OutSize};
    for (char& Byte : Chunk.Packed)
        Byte = static_cast<char>(Random() & 0xFF);
    return Chunk;
}

// A coded chunk of OutSize samples. Its packed size may happen to equal OutSize; it is
// then read as a stored chunk by every decoder alike.
inline TChunk CodedChunk(std::minstd_rand& Random, int OutSize)
{
    TChunk Chunk{QByteArray(), OutSize};
    auto Byte = [&Random]() { return static_cast<char>(Random() & 0xFF); };
    // A count of 1 .. Limit, more often small, so that short codes are common.
    auto CountUpTo = [&Random](int Limit) {
        const int Upper = Random() % 2 != 0 ? std::min(Limit, 4) : Limit;
        return 1 + static_cast<int>(Random() % static_cast<unsigned>(Upper));
    };
    int Left = OutSize;
    while (Left > 0) {
        switch (Random() % 5) {
        case 0: // 2-bit steps, four samples a byte
            if (Left >= 4) {
                const int Count = CountUpTo(std::min(64, Left / 4));
                Chunk.Packed.append(static_cast<char>(Count - 1));
                for (int I = 0; I < Count; ++I)
                    Chunk.Packed.append(Byte());
                Left -= 4 * Count;
            }
            break;
        case 1: // 4-bit steps, two samples a byte
            if (Left >= 2) {
                const int Count = CountUpTo(std::min(64, Left / 2));
                Chunk.Packed.append(static_cast<char>(0x40 | (Count - 1)));
                for (int I = 0; I < Count; ++I)
                    Chunk.Packed.append(Byte());
                Left -= 2 * Count;
            }
            break;
        case 2: // one 5-bit delta
            Chunk.Packed.append(static_cast<char>(0xA0 | (Random() & 0x1F)));
            Left -= 1;
            break;
        case 3: { // literal samples
            const int Count = CountUpTo(std::min(32, Left));
            Chunk.Packed.append(static_cast<char>(0x80 | (Count - 1)));
            for (int I = 0; I < Count; ++I)
                Chunk.Packed.append(Byte());
            Left -= Count;
            break;
        }
        default: { // the current sample repeated
            const int Count = CountUpTo(std::min(64, Left));
            Chunk.Packed.append(static_cast<char>(0xC0 | (Count - 1)));
            Left -= Count;
            break;
        }
        }
    }
    return Chunk;
}

// Chunks of every kind: mostly coded ones of up to MaxOut samples, some stored, some
// of one sample.
inline std::vector<TChunk> RandomChunks(unsigned Seed, int Count, int MaxOut = 4000)
{
    std::minstd_rand Random(Seed);
    std::vector<TChunk> Chunks;
    for (int I = 0; I < Count; ++I) {
        const unsigned Kind = Random() % 8;
        const int OutSize = Kind == 0 ? 1 : 1 + static_cast<int>(Random() % static_cast<unsigned>(MaxOut));
        Chunks.push_back(Kind == 1 ? StoredChunk(Random, OutSize) : CodedChunk(Random, OutSize));
    }
    return Chunks;
}

// The chunk stream of a file: each chunk's 8-byte header, then its packed bytes.
// Present, when not negative, cuts the last chunk's packed bytes to that many.
inline QByteArray Stream(const std::vector<TChunk>& Chunks, int Present = -1)
{
    QByteArray Bytes;
    for (std::size_t I = 0; I < Chunks.size(); ++I) {
        const TChunk& Chunk = Chunks[I];
        const auto Packed = static_cast<int>(Chunk.Packed.size());
        const char Head[8] = {static_cast<char>(Packed & 0xFF),
                              static_cast<char>(Packed >> 8),
                              static_cast<char>(Chunk.OutSize & 0xFF),
                              static_cast<char>(Chunk.OutSize >> 8),
                              static_cast<char>(0xAF),
                              static_cast<char>(0xDE),
                              0,
                              0};
        Bytes.append(Head, 8);
        const bool Last = I + 1 == Chunks.size();
        Bytes.append(Last && Present >= 0 ? Chunk.Packed.left(Present) : Chunk.Packed);
    }
    return Bytes;
}

inline int OutputSize(const std::vector<TChunk>& Chunks)
{
    int Total = 0;
    for (const TChunk& Chunk : Chunks)
        Total += Chunk.OutSize;
    return Total;
}

} // namespace WestwoodFixture
