/*
 * Turns one chunk's packed codes into unsigned 8-bit samples, and separately widens such samples
 * to signed 16-bit. The decoder keeps one running sample: steps are added to it, stored bytes
 * replace it and repeats copy it. The two functions share no state, so a caller may widen any part
 * of a decoded chunk on its own.
 */
#include "aud/WestwoodDecoder.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr std::array<int, 4> TwoBitSteps = {-2, -1, 0, 1};
constexpr std::array<int, 16> FourBitSteps = {-9, -8, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 8};

inline int Clamp8(int Value) { return Value < 0 ? 0 : (Value > 255 ? 255 : Value); }

} // namespace

std::size_t WestwoodDecodeCodes(const std::uint8_t* In, std::size_t InSize, std::uint8_t* Out, std::size_t OutSize)
{
    int Sample = 128;
    std::size_t Read = 0;
    std::size_t Written = 0;
    while (Written < OutSize && Read < InSize) {
        const std::uint8_t Code = In[Read++];
        const unsigned Kind = Code >> 6;
        // The six-bit field holds the count less one, so Count is 1 to 64 and one code yields at
        // most 256 samples (kind 0: 4 * 64).
        const std::size_t Count = (Code & 0x3F) + 1u;
        const bool Delta = Kind == 2 && (Code & 0x20) != 0;
        std::size_t Samples = Count;
        if (Kind == 0)
            Samples = 4 * Count;
        else if (Kind == 1)
            Samples = 2 * Count;
        else if (Delta)
            Samples = 1;
        const std::size_t Bytes = (Kind == 3 || Delta) ? 0 : Count;
        // Checked before anything is written, so a code is decoded whole or not at all. Neither
        // subtraction can wrap, since Written and Read never pass their sizes.
        if (Samples > OutSize - Written || Bytes > InSize - Read)
            break;

        std::uint8_t* Dest = Out + Written;
        const std::uint8_t* Source = In + Read;
        switch (Kind) {
        case 0:
            for (std::size_t I = 0; I < Count; ++I) {
                const unsigned Steps = Source[I];
                for (unsigned Shift = 0; Shift < 8; Shift += 2) {
                    // Clamping after each step matters: from 255, steps +1 then -2 give 253, not
                    // 254.
                    Sample = Clamp8(Sample + TwoBitSteps[(Steps >> Shift) & 3]);
                    *Dest++ = static_cast<std::uint8_t>(Sample);
                }
            }
            break;
        case 1:
            for (std::size_t I = 0; I < Count; ++I) {
                Sample = Clamp8(Sample + FourBitSteps[Source[I] & 0x0F]);
                Dest[2 * I] = static_cast<std::uint8_t>(Sample);
                Sample = Clamp8(Sample + FourBitSteps[Source[I] >> 4]);
                Dest[2 * I + 1] = static_cast<std::uint8_t>(Sample);
            }
            break;
        case 2:
            // For example, code 0xB0 has low bits 16, so the step is 16 - 32 = -16 and 128 becomes
            // 112.
            if (Delta) {
                // The low five bits as a signed number, -16 .. 15.
                Sample = Clamp8(Sample + static_cast<int>(Code & 0x1F) - ((Code & 0x10) != 0 ? 32 : 0));
                *Dest = static_cast<std::uint8_t>(Sample);
            } else {
                std::memcpy(Dest, Source, Count);
                // Count is at least 1, so this index is valid.
                Sample = Source[Count - 1];
            }
            break;
        default:
            std::memset(Dest, Sample, Count);
            break;
        }
        Read += Bytes;
        Written += Samples;
    }
    return Written;
}

void WidenSamples(const std::uint8_t* Samples, std::size_t Count, void* Out)
{
    auto* Bytes = static_cast<std::uint8_t*>(Out);
    if constexpr (std::endian::native == std::endian::little) {
        // The low byte is 0 and the high byte the sample with its top bit flipped.
        for (std::size_t I = 0; I < Count; ++I) {
            // 0 becomes 0x8000 (-32768), 128 becomes 0 and 255 becomes 0x7F00 (32512).
            const auto Wide = static_cast<std::uint16_t>((Samples[I] ^ 0x80) << 8);
            // Copied bytewise because Out need not be aligned for 16-bit access.
            std::memcpy(Bytes + 2 * I, &Wide, 2);
        }
    } else {
        for (std::size_t I = 0; I < Count; ++I) {
            Bytes[2 * I] = 0;
            Bytes[2 * I + 1] = static_cast<std::uint8_t>(Samples[I] ^ 0x80);
        }
    }
}
