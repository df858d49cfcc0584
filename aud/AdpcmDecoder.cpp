#include "aud/AdpcmDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr std::size_t StepCount = MaxStepIndex + 1;
constexpr std::size_t CodeCount = 16;  // 4-bit codes
constexpr std::size_t PairCount = 256; // two codes, the earlier in the low nibble

constexpr std::size_t NextStepIndex(std::size_t StepIndex, std::size_t Code)
{
    return static_cast<std::size_t>(std::clamp(static_cast<int>(StepIndex) + IndexTable[Code & 7], 0, MaxStepIndex));
}

// Everything a code does that depends only on the step index and the code, worked out
// once from StepTable and IndexTable, so that the loop spends no time on it.
struct TDecodeTables {
    // Plain arrays: they keep the compile-time evaluation of the pair table cheap.
    // The signed difference that code adds to Predictor at a step index, rows of 16.
    std::int32_t Difference[StepCount * CodeCount]{};
    // The step index after that code, rows of 16.
    std::uint8_t NextIndex[StepCount * CodeCount]{};
    // The step index after a pair of codes, rows of 256.
    std::uint8_t NextIndexAfterPair[StepCount * PairCount]{};
};

constexpr TDecodeTables MakeDecodeTables()
{
    TDecodeTables Tables;
    for (std::size_t StepIndex = 0; StepIndex < StepCount; ++StepIndex) {
        const auto Step = static_cast<std::int32_t>(StepTable[StepIndex]);
        for (std::size_t Code = 0; Code < CodeCount; ++Code) {
            const auto Magnitude = static_cast<std::int32_t>(Code & 7);
            // One product, not the sum of shifted steps: (step * magnitude) / 4 + step / 8.
            const std::int32_t Difference = Step * Magnitude / 4 + Step / 8;
            Tables.Difference[StepIndex * CodeCount + Code] = (Code & 8) != 0 ? -Difference : Difference;
            Tables.NextIndex[StepIndex * CodeCount + Code] = static_cast<std::uint8_t>(NextStepIndex(StepIndex, Code));
        }
    }
    for (std::size_t StepIndex = 0; StepIndex < StepCount; ++StepIndex)
        for (std::size_t Pair = 0; Pair < PairCount; ++Pair) {
            const std::size_t Between = Tables.NextIndex[StepIndex * CodeCount + (Pair & 0x0F)];
            Tables.NextIndexAfterPair[StepIndex * PairCount + Pair]
                = Tables.NextIndex[Between * CodeCount + (Pair >> 4)];
        }
    return Tables;
}

constexpr TDecodeTables Tables = MakeDecodeTables();

// Both comparisons look at the unclamped sum, so they run side by side.
inline std::int32_t Saturate16(std::int32_t Value)
{
    const std::int32_t NotAbove = Value > 32767 ? 32767 : Value;
    return Value < -32768 ? -32768 : NotAbove;
}

inline void StoreSample(std::uint8_t* Out, std::int32_t Sample)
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
    auto* Samples = static_cast<std::uint8_t*>(Out);
    // A state from outside the valid range would index past the tables.
    std::int32_t Predictor = Saturate16(State.Predictor);
    auto StepIndex = static_cast<std::size_t>(std::clamp<int>(State.StepIndex, 0, MaxStepIndex));

    // The loop is bound by two dependency chains: Predictor (add, clamp) and StepIndex
    // (a table lookup). Taking two codes per round with one lookup for the step index
    // after both halves the second; nothing in the loop branches on the data.
    std::size_t I = 0;
    for (; I + 2 <= Count; I += 2) {
        const std::size_t First = Codes[I] & 0x0F;
        const std::size_t Second = Codes[I + 1] & 0x0F;
        const std::size_t FirstEntry = StepIndex * CodeCount + First;
        const std::size_t SecondEntry = Tables.NextIndex[FirstEntry] * CodeCount + Second;
        Predictor = Saturate16(Predictor + Tables.Difference[FirstEntry]);
        StoreSample(Samples + 2 * I, Predictor);
        Predictor = Saturate16(Predictor + Tables.Difference[SecondEntry]);
        StoreSample(Samples + 2 * I + 2, Predictor);
        StepIndex = Tables.NextIndexAfterPair[StepIndex * PairCount + (First | (Second << 4))];
    }
    if (I < Count) {
        const std::size_t Entry = StepIndex * CodeCount + (Codes[I] & 0x0F);
        Predictor = Saturate16(Predictor + Tables.Difference[Entry]);
        StoreSample(Samples + 2 * I, Predictor);
        StepIndex = Tables.NextIndex[Entry];
    }

    State.Predictor = Predictor;
    State.StepIndex = static_cast<std::int16_t>(StepIndex);
}

void AdpcmDecodeStereo(const std::uint8_t* Codes, std::size_t Count, void* Out, TAdpcmState (&States)[2])
{
    auto* Samples = static_cast<std::uint8_t*>(Out);
    std::int32_t LeftPredictor = Saturate16(States[0].Predictor);
    std::int32_t RightPredictor = Saturate16(States[1].Predictor);
    auto LeftIndex = static_cast<std::size_t>(std::clamp<int>(States[0].StepIndex, 0, MaxStepIndex));
    auto RightIndex = static_cast<std::size_t>(std::clamp<int>(States[1].StepIndex, 0, MaxStepIndex));

    // One group per round: the two channels are independent chains, so their work
    // overlaps, and each takes its pair of codes as the mono loop does.
    std::size_t I = 0;
    for (; I + 4 <= Count; I += 4) {
        const std::size_t Left0 = Codes[I] & 0x0F;
        const std::size_t Left1 = Codes[I + 1] & 0x0F;
        const std::size_t Right0 = Codes[I + 2] & 0x0F;
        const std::size_t Right1 = Codes[I + 3] & 0x0F;
        const std::size_t LeftEntry = LeftIndex * CodeCount + Left0;
        const std::size_t RightEntry = RightIndex * CodeCount + Right0;
        const std::size_t LeftSecond = Tables.NextIndex[LeftEntry] * CodeCount + Left1;
        const std::size_t RightSecond = Tables.NextIndex[RightEntry] * CodeCount + Right1;
        LeftPredictor = Saturate16(LeftPredictor + Tables.Difference[LeftEntry]);
        RightPredictor = Saturate16(RightPredictor + Tables.Difference[RightEntry]);
        StoreSample(Samples + 2 * I, LeftPredictor);
        StoreSample(Samples + 2 * I + 2, RightPredictor);
        LeftPredictor = Saturate16(LeftPredictor + Tables.Difference[LeftSecond]);
        RightPredictor = Saturate16(RightPredictor + Tables.Difference[RightSecond]);
        StoreSample(Samples + 2 * I + 4, LeftPredictor);
        StoreSample(Samples + 2 * I + 6, RightPredictor);
        LeftIndex = Tables.NextIndexAfterPair[LeftIndex * PairCount + (Left0 | (Left1 << 4))];
        RightIndex = Tables.NextIndexAfterPair[RightIndex * PairCount + (Right0 | (Right1 << 4))];
    }
    if (I < Count) {
        // The stream ended inside a group: the codes present go where a whole group
        // would put them, the places without a code are silence.
        constexpr std::size_t Place[4] = {0, 2, 1, 3}; // frame sample of each code
        std::memset(Samples + 2 * I, 0, 8);
        for (std::size_t Code = 0; I + Code < Count; ++Code) {
            const bool Left = Code < 2;
            std::int32_t& Predictor = Left ? LeftPredictor : RightPredictor;
            std::size_t& StepIndex = Left ? LeftIndex : RightIndex;
            const std::size_t Entry = StepIndex * CodeCount + (Codes[I + Code] & 0x0F);
            Predictor = Saturate16(Predictor + Tables.Difference[Entry]);
            StoreSample(Samples + 2 * (I + Place[Code]), Predictor);
            StepIndex = Tables.NextIndex[Entry];
        }
    }

    States[0] = {LeftPredictor, static_cast<std::int16_t>(LeftIndex)};
    States[1] = {RightPredictor, static_cast<std::int16_t>(RightIndex)};
}
