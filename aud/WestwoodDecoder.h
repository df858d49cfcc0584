#pragma once

#include <cstddef>
#include <cstdint>

// Westwood ADPCM, independent of any file: one chunk's packed bytes become unsigned
// 8-bit samples. Every chunk stands alone; nothing carries over from the one before.
//
// A chunk whose packed size equals its output size is stored: the reader takes its bytes
// as the samples (WestwoodReader.h). Otherwise each code byte names, in its top two bits,
// what follows, and its low six bits give a count; the current sample starts at 128:
//   0: count + 1 bytes of four 2-bit steps each (-2 .. 1), low bits first;
//   1: count + 1 bytes of two 4-bit steps each (-9 .. 8), low nibble first;
//   2: with bit 5 set, one step of the signed 5-bit value in the low bits; otherwise
//      count + 1 samples stored as they stand, the last becoming the current sample;
//   3: the current sample count + 1 times.
// Each step is added to the current sample, kept within 0 .. 255, and written.

// Decodes InSize bytes of codes (never a stored chunk) into at most OutSize samples and
// returns how many it wrote. Decoding stops before a code that asks for more samples
// than are left or more packed bytes than remain.
std::size_t WestwoodDecodeCodes(const std::uint8_t* In, std::size_t InSize, std::uint8_t* Out, std::size_t OutSize);

// Widens Count unsigned 8-bit samples to signed 16-bit little-endian ones,
// (Sample - 128) * 256, writing 2 * Count bytes at Out.
void WidenSamples(const std::uint8_t* Samples, std::size_t Count, void* Out);
