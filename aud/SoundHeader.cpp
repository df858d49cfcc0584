/*
 * Tries the start of the file as an AUD header, and as a WAV header only when that is refused.
 */
#include "aud/SoundHeader.h"

#include "aud/WavReader.h"

TSoundCheck ReadSoundHeader(TAudFile& File, TSoundHeader& Sound)
{
    AudHeader Header;
    if (!ReadAudHeader(File, Header))
        return TSoundCheck::TooShort;
    // A WAVE file cannot pass here: its bytes 10 and 11 are V and E, so Flags is 86 and
    // Compression 69.
    if (IsAudHeaderAccepted(Header)) {
        Sound.Header = Header;
        Sound.Format = AudFormatOf(Header);
        return TSoundCheck::Accepted;
    }
    TWavInfo Wav;
    // ReadWavHeader seeks back to byte 0 itself.
    switch (ReadWavHeader(File, Wav)) {
    case TWavCheck::NotWave:
        break;
    case TWavCheck::Accepted:
        Sound.Header = AudHeaderOfWav(Wav);
        Sound.Format = Wav.Format;
        return TSoundCheck::Accepted;
    case TWavCheck::Refused:
        Sound.WavReason = Wav.Reason;
        return TSoundCheck::WavRefused;
    }
    return TSoundCheck::UnknownAud;
}
