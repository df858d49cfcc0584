// The codes of one Westwood ADPCM chunk of 2048 samples for the decoding benchmarks: a
// random mix of 4-bit steps (32 bytes, 64 samples), repeats (16 samples) and 5-bit
// deltas (one sample), so that the decoder's every branch runs as often as in sound.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

inline void WestwoodChunkCodes(std::minstd_rand& Random, std::vector<std::uint8_t>& Codes)
{
    constexpr int ChunkSamples = 2048;
    Codes.clear();
    for (int Samples = 0; Samples < ChunkSamples;) {
        const unsigned Kind = Random() % 8;
        if (Kind < 5 && Samples + 64 <= ChunkSamples) { // 32 bytes of 4-bit steps
            Codes.push_back(0x40 | 31);
            for (int Byte = 0; Byte < 32; ++Byte)
                Codes.push_back(static_cast<std::uint8_t>(Random()));
            Samples += 64;
        } else if (Kind < 7 && Samples + 16 <= ChunkSamples) { // a repeat
            Codes.push_back(0xC0 | 15);
            Samples += 16;
        } else { // a delta
            Codes.push_back(static_cast<std::uint8_t>(0xA0 | (Random() & 0x1F)));
            Samples += 1;
        }
    }
}
