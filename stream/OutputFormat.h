#pragma once

#include <cstdint>

// What every sound's output has in common: 16-bit PCM through a ring of four buffers of
// 32768 bytes. The rate and channel count are each file's own (TAudFormat, in
// aud/AudFormat.h), so the Output rate, channels and byte rates below describe one format
// only: that of the game files, mono at 22050 Hz (a buffer lasts about 0.74 seconds).
// It is the device's format until a file sets its own, and the rate of a file whose
// declared rate cannot be played (FallbackRate). A length or position in time is counted
// at the file's own byte rate, never at OutputBytesPerSecond.

inline constexpr std::uint8_t OutputBits = 16;
inline constexpr std::uint8_t OutputChannels = 1;
inline constexpr std::int32_t OutputRate = 22050;

inline constexpr std::int32_t OutputBufferCount = 4;
inline constexpr std::int32_t OutputBufferSize = 32768;

// Bytes of one sample frame (all channels), and of one second.
inline constexpr std::int32_t OutputBlockAlign = OutputBits / 8 * OutputChannels;
inline constexpr std::int32_t OutputBytesPerSecond = OutputBlockAlign * OutputRate;

static_assert(OutputBufferSize % OutputBlockAlign == 0, "a buffer holds whole sample frames");
