#pragma once

#include "aud/AudFormat.h"
#include "aud/AudHeader.h"

#include <cstdint>
#include <string>

class TAudFile;

// What the start of a file under an AUD name says of its sound.
enum class TSoundCheck : std::uint8_t {
    Accepted,   // it plays: TSoundHeader's Header and Format say how
    TooShort,   // fewer bytes than an AUD header
    UnknownAud, // an AUD header that is refused, and no RIFF WAVE file either
    WavRefused, // a WAVE file that does not play: TSoundHeader::WavReason says why
};

struct TSoundHeader {
    // The header as File information shows it (for a WAV file, AudHeaderOfWav), and how
    // the sound plays.
    AudHeader Header;
    TAudFormat Format;
    // Why a WAVE file is refused, as the end of a sentence (TWavInfo::Reason).
    std::string WavReason;
};

// Reads the header from the start of File: an AUD header that is accepted plays as AUD;
// any other header may begin a WAV file under an AUD name, which plays when its samples
// are PCM that the player takes. The one decision for every way a file is opened.
// Failed reads raise EInOutError.
TSoundCheck ReadSoundHeader(TAudFile& File, TSoundHeader& Sound);
