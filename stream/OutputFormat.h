#pragma once

#include <cstdint>

// The one output format: every sound plays as 16-bit mono PCM at 22050 Hz through a ring
// of four buffers of 32768 bytes (about 0.74 seconds each). Positions and lengths the
// window shows are counts of output bytes, so they turn into time at OutputBytesPerSecond.

inline constexpr std::uint8_t OutputBits = 16;
inline constexpr std::uint8_t OutputChannels = 1;
inline constexpr std::int32_t OutputRate = 22050;

inline constexpr std::int32_t OutputBufferCount = 4;
inline constexpr std::int32_t OutputBufferSize = 32768;

// Bytes of one sample frame (all channels), and of one second.
inline constexpr std::int32_t OutputBlockAlign = OutputBits / 8 * OutputChannels;
inline constexpr std::int32_t OutputBytesPerSecond = OutputBlockAlign * OutputRate;

static_assert(OutputBufferSize % OutputBlockAlign == 0, "a buffer holds whole sample frames");
