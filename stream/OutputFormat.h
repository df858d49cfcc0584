#pragma once

#include <cstdint>

// The one output format: every sound plays as 16-bit PCM through a ring of four buffers
// of 32768 bytes. Its rate and channel count are the file's own (aud/AudFormat.h); the
// values below are those of the game files, mono at 22050 Hz (a buffer lasts about 0.74
// seconds), which is also the rate of a file whose declared rate cannot be played.

inline constexpr std::uint8_t OutputBits = 16;
inline constexpr std::uint8_t OutputChannels = 1;
inline constexpr std::int32_t OutputRate = 22050;

inline constexpr std::int32_t OutputBufferCount = 4;
inline constexpr std::int32_t OutputBufferSize = 32768;

// Bytes of one sample frame (all channels), and of one second.
inline constexpr std::int32_t OutputBlockAlign = OutputBits / 8 * OutputChannels;
inline constexpr std::int32_t OutputBytesPerSecond = OutputBlockAlign * OutputRate;

static_assert(OutputBufferSize % OutputBlockAlign == 0, "a buffer holds whole sample frames");
