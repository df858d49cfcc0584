/*
 * Starts from TAudFormat's defaults, mono IMA ADPCM at FallbackRate, and overrides only what the
 * header changes.
 */
#include "aud/AudFormat.h"

TAudFormat AudFormatOf(const AudHeader& Header)
{
    TAudFormat Format;
    const bool Westwood = Header.Compression == WestwoodAdpcmCompression && Header.Flags != ImaAdpcmFlags;
    if (Westwood) {
        Format.Codec = TAudCodec::WestwoodAdpcm;
        Format.FileBits = 8;
    } else {
        // With Compression 99, Flags 3 gives two channels; Flags 2 has bit 0 clear and gives one.
        Format.Channels = (Header.Flags & StereoFlag) != 0 ? 2 : 1;
    }
    const int Rate = Header.Frequency;
    if (Rate >= MinPlaybackRate && Rate <= MaxPlaybackRate)
        Format.SampleRate = Rate;
    return Format;
}
