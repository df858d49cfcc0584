#include "aud/AdpcmDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

void StoreSample(std::uint8_t* Out, std::int32_t Sample)
{
    const auto Bits = static_cast<std::uint16_t>(Sample);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(Out, &Bits, sizeof Bits);
    } else {
        Out[0] = static_cast<std::uint8_t>(Bits);
        Out[1] = static_cast<std::uint8_t>(Bits >> 8);
    }
}

} // namespace

void AdpcmDecode(const std::uint8_t* Codes, std::size_t Count, void* Out, TAdpcmState& State)
{
    auto* Sample = static_cast<std::uint8_t*>(Out);
    std::int32_t Predictor = State.Predictor;
    std::int32_t StepIndex = State.StepIndex;
    // Two short dependency chains run through this loop: Predictor (add, clamp) and
    // StepIndex (add, clamp). Everything else hangs off them, so the loop must not add
    // a branch on the sign or a signed division to either chain.
    for (std::size_t I = 0; I < Count; ++I) {
        const std::uint32_t Code = Codes[I];
        const std::uint32_t Magnitude = Code & 7u;
        // 0 for a positive code, all ones for a negative one.
        const std::int32_t SignMask = -static_cast<std::int32_t>((Code >> 3) & 1u);
        const auto Step = static_cast<std::uint32_t>(StepTable[static_cast<std::size_t>(StepIndex)]);
        // The difference as one product; unsigned shifts are the exact divisions by 4
        // and 8 of these non-negative values.
        const auto Difference = static_cast<std::int32_t>(((Step * Magnitude) >> 2) + (Step >> 3));
        Predictor = std::clamp(Predictor + ((Difference ^ SignMask) - SignMask), -32768, 32767);
        StoreSample(Sample + 2 * I, Predictor);
        StepIndex = std::clamp(StepIndex + IndexTable[Magnitude], 0, MaxStepIndex);
    }
    State.Predictor = Predictor;
    State.StepIndex = static_cast<std::int16_t>(StepIndex);
}
