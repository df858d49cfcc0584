#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// IMA ADPCM sample decoding, independent of any file: a run of 4-bit codes in memory
// becomes 16-bit samples, continuing from an explicit decoder state.

// Step-index adjustment for a code's magnitude (its low 3 bits).
inline constexpr std::array<std::int16_t, 8> IndexTable = {
    -1, // magnitude 0: the sample barely moved, decrease the step size
    -1, // magnitude 1: decrease the step size
    -1, // magnitude 2: decrease the step size
    -1, // magnitude 3: decrease the step size
    2,  // magnitude 4: increase the step size a little
    4,  // magnitude 5: increase the step size
    6,  // magnitude 6: increase the step size more
    8,  // magnitude 7: the step was far too small, increase it most
};

inline constexpr int MaxStepIndex = 88;

// The step sizes of the IMA ADPCM standard, each about 1.1 times the one before.
inline constexpr std::array<std::int16_t, MaxStepIndex + 1> StepTable = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767,
};

// The decoder's memory between codes. Both start at 0 for a new stream.
struct TAdpcmState {
    std::int32_t Predictor = 0; // the last sample decoded, -32768 to 32767
    std::int16_t StepIndex = 0; // index into StepTable, 0 to 88
};

// Decodes Count codes (one per byte; only the low 4 bits are read) into Count signed
// 16-bit samples written little-endian at Out (2 * Count bytes), and leaves State as
// the last code left it, so a stream decoded in pieces equals one decoded whole.
void AdpcmDecode(const std::uint8_t* Codes, std::size_t Count, void* Out, TAdpcmState& State);

// Decodes a two-channel code stream. Packed bytes alternate between the channels, left
// first, and each byte holds two samples of its channel (low nibble first), so the codes
// come in groups of four: left, left, right, right. They become Count samples written as
// interleaved frames, left then right, each channel continuing from its own state in
// States (0 left, 1 right). Count need not be a multiple of four: the samples of the
// last, incomplete group that have no code are written as 0, so the output always fills
// a whole number of groups (2 * Count rounded up to a multiple of 8 bytes).
void AdpcmDecodeStereo(const std::uint8_t* Codes, std::size_t Count, void* Out, TAdpcmState (&States)[2]);
