#pragma once

#include "aud/AudFormat.h"
#include "aud/AudHeader.h"

#include <cstdint>
#include <string>

class TAudFile;

// RIFF WAVE files under an .aud name: game folders hold some, and the games that load
// them look at the content, not the name. Sonorel plays those of 8-bit (unsigned) or
// 16-bit (signed) PCM, mono or stereo, at the rates it plays AUD files at.

enum class TWavCheck : std::uint8_t {
    NotWave,  // the file does not begin as a RIFF WAVE file
    Accepted, // it plays: TWavInfo::Format says how
    Refused,  // a WAVE file that does not play: TWavInfo::Reason says why
};

struct TWavInfo {
    // Codec Pcm, the channels, rate and sample size, and where the samples are
    // (DataStart, and DataLength: the whole frames present, at most 2^31 - 1 bytes).
    TAudFormat Format;
    // The size the data chunk declares, which may run past the end of the file.
    std::uint32_t DeclaredDataSize = 0;
    // Why a WAVE file is refused, as the end of a sentence: "its samples are 24-bit;
    // 8-bit and 16-bit PCM play".
    std::string Reason;
};

// Reads the RIFF header and the chunks up to the data chunk from the start of File.
// Chunks other than "fmt " and "data" are passed over (with the pad byte after an odd
// size); the format may be PCM or WAVE_FORMAT_EXTENSIBLE with PCM samples. The data
// chunk's samples play as far as the file holds them. Failed reads raise EInOutError;
// Info is then incomplete.
TWavCheck ReadWavHeader(TAudFile& File, TWavInfo& Info);

// What an accepted WAV file shows where an AUD file shows its header: its rate as the
// Frequency, the data chunk's declared size as DataSize (at most 2^31 - 1), the bytes
// that play as OutputSize, the stereo bit in Flags and no Compression.
AudHeader AudHeaderOfWav(const TWavInfo& Info);
