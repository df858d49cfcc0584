#pragma once

// Signed 16-bit samples from the little-endian bytes the decoder, the player and the
// recorders hand over (no Qt). Takes any contiguous byte container (QByteArray,
// std::string, std::vector); an odd last byte is left out.

#include <cstdint>
#include <vector>

template <class TBytes>
std::vector<std::int16_t> PcmSamples(const TBytes& Bytes)
{
    const auto* Data = reinterpret_cast<const std::uint8_t*>(Bytes.data());
    const std::size_t Count = static_cast<std::size_t>(Bytes.size()) / 2;
    std::vector<std::int16_t> Samples(Count);
    for (std::size_t I = 0; I < Count; ++I)
        Samples[I] = static_cast<std::int16_t>(Data[2 * I] | (Data[2 * I + 1] << 8));
    return Samples;
}
