#pragma once

#include "aud/AudHeader.h"
#include "stream/OutputFormat.h"

#include <cstdint>

// What an accepted header says about the sound that follows it: how its chunks are
// coded, how many channels they interleave and at which rate it plays.

enum class TAudCodec : std::uint8_t {
    ImaAdpcm,      // 4-bit IMA ADPCM codes of 16-bit samples, one decoder state per channel
    WestwoodAdpcm, // Westwood's chunk-by-chunk ADPCM of 8-bit unsigned samples, mono
    Pcm,           // samples stored as they are (a WAV file's data): 8-bit unsigned or 16-bit signed
};

// Rates a header may declare and still be played at: the sound server takes any rate
// from 1 Hz to far above what 16 bits can declare, but below 1000 Hz a buffer of the
// player lasts longer than a quarter of a minute and no sound is written that slowly,
// so such a rate is taken for a damaged header.
inline constexpr int MinPlaybackRate = 1000;
inline constexpr int MaxPlaybackRate = 65535;
// The rate of a header whose own rate is outside the range above.
inline constexpr int FallbackRate = OutputRate;

struct TAudFormat {
    TAudCodec Codec = TAudCodec::ImaAdpcm;
    int Channels = 1;
    int SampleRate = FallbackRate; // the rate it plays at
    // Bits of one sample as the file stores them before coding: 16 for IMA ADPCM, 8 for
    // Westwood ADPCM, 8 or 16 for PCM. Decoding always gives 16-bit samples.
    int FileBits = 16;
    // Where the sound's data begins in the file: the first chunk of an AUD file, the
    // samples of a WAV file.
    std::int64_t DataStart = AudHeaderSize;
    // PCM only: the bytes of samples from DataStart on that play, a whole number of
    // frames. The chunks of an AUD file run to the end of the file instead.
    std::int64_t DataLength = 0;

    // Bytes per second of decoded 16-bit output, all channels.
    int OutputByteRate() const { return SampleRate * Channels * 2; }
    // Bytes per second in the file's own terms, the unit of the header's OutputSize.
    int FileByteRate() const { return SampleRate * Channels * FileBits / 8; }
    friend bool operator==(const TAudFormat&, const TAudFormat&) = default;
};

// The format of an accepted header (IsAudHeaderAccepted):
// - Flags 2, or Compression 99: IMA ADPCM; Flags bit 0 set means two channels.
// - Compression 1 with any other Flags: Westwood ADPCM, 8-bit mono (bit 0 is ignored:
//   that coding knows only one channel).
// The Frequency is the rate when it lies within MinPlaybackRate .. MaxPlaybackRate,
// otherwise FallbackRate.
TAudFormat AudFormatOf(const AudHeader& Header);
