#include "aud/AudFill.h"

#include "aud/AdpcmDecoder.h"
#include "aud/AudFile.h"
#include "aud/AudHeader.h"
#include "aud/ChunkReader.h"
#include "aud/InOutError.h"
#include "aud/WestwoodReader.h"
#include "stream/FillProc.h"
#include "stream/OutputFormat.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

static_assert(std::is_same_v<decltype(&AudFill), TFillProc>, "AudFill must be usable as the player's fill procedure");
// Every code becomes one 16-bit sample, of one channel or the other, and a call may
// write all the codes it gathered: they must fit into one of the player's buffers.
static_assert(OutputBits == 16, "the decoders write 16-bit samples");
static_assert(CodeBufferSize * 2 <= OutputBufferSize, "one fill fits into one output buffer");
static_assert(CodeBufferSize % 4 == 0, "a full fill ends after a whole group of stereo codes");

namespace {

constexpr std::int32_t MaxFillBytes = 2 * static_cast<std::int32_t>(CodeBufferSize);

// The unit's state: one file, one set of buffers and one decoder for the whole
// program, so that a call allocates nothing. The player never runs two fills at once,
// so none of it needs a lock.
TAudFile* FillFile = nullptr;
TAudFormat NextFormat; // set by AudFillSetFormat, taken at a restart
TAudFormat FillFormat; // the format being decoded
TChunkBuffers Buffers; // the chunk header record, PayloadBuffer, CodeBuffer and a chunk's rest
std::uint16_t CodeCount = 0;
TAdpcmState Decoder[2]; // StepIndex and Predictor per channel, carried from call to call
TWestwoodReader Westwood;
// Westwood output is gathered here first, so that a failed read leaves Buffer as it was.
alignas(16) std::uint8_t WestwoodStaging[MaxFillBytes];
// PCM: the file's bytes are read here first, for the same reason; PcmLeft counts the
// bytes of the data still to play.
alignas(16) std::uint8_t PcmStaging[MaxFillBytes];
std::int64_t PcmLeft = 0;

std::uint8_t FillIma(void* Buffer, std::int32_t& Len)
{
    const TGathered Gathered = GatherCodes(*FillFile, Buffers);
    CodeCount = Gathered.CodeCount;
    // Decoding only starts once gathering is done, so a read error leaves the buffer
    // untouched.
    std::int32_t Written = 2 * static_cast<std::int32_t>(CodeCount);
    if (FillFormat.Channels == 2) {
        AdpcmDecodeStereo(Buffers.CodeBuffer.data(), CodeCount, Buffer, Decoder);
        Written = (Written + 7) & ~7; // a group cut short is completed with silence
    } else {
        AdpcmDecode(Buffers.CodeBuffer.data(), CodeCount, Buffer, Decoder[0]);
    }

    const std::int32_t Asked = Len;
    const std::int32_t Total = Gathered.RunningTotal;
    // The caller plays the first Len bytes of its buffer: never report more than it
    // asked for.
    const std::int32_t Returned = std::clamp(Total, 0, std::max(Asked, 0));
    // Chunks may declare more output than their codes gave (a chunk cut short by the
    // end of the file, a size that does not match). The gap is played as silence, not
    // as whatever the buffer held from an earlier fill.
    if (Returned > Written)
        std::memset(static_cast<std::uint8_t*>(Buffer) + Written, 0, static_cast<std::size_t>(Returned - Written));
    Len = Returned;
    return Total == Asked ? frMore : frEnd;
}

std::uint8_t FillWestwood(void* Buffer, std::int32_t& Len)
{
    const std::int32_t Asked = Len;
    const auto Room = static_cast<std::size_t>(std::clamp(Asked, 0, MaxFillBytes) / 2);
    const std::size_t Samples = Westwood.Read(*FillFile, WestwoodStaging, Room);
    std::memcpy(Buffer, WestwoodStaging, 2 * Samples);
    Len = static_cast<std::int32_t>(2 * Samples);
    return Len == Asked ? frMore : frEnd;
}

std::uint8_t FillPcm(void* Buffer, std::int32_t& Len)
{
    const std::int32_t Asked = Len;
    const int Channels = FillFormat.Channels;
    const std::size_t FileFrame = static_cast<std::size_t>(Channels * FillFormat.FileBits / 8);
    const std::size_t OutputFrame = 2 * static_cast<std::size_t>(Channels);
    const std::size_t Frames = std::min(static_cast<std::size_t>(std::clamp(Asked, 0, MaxFillBytes)) / OutputFrame,
                                        static_cast<std::size_t>(std::max<std::int64_t>(PcmLeft, 0)) / FileFrame);
    const std::size_t Wanted = Frames * FileFrame;
    const std::size_t Got = FillFile->Read(PcmStaging, Wanted);
    // A file that has shrunk since it was loaded ends early, at a whole frame.
    PcmLeft = Got < Wanted ? 0 : PcmLeft - static_cast<std::int64_t>(Got);
    const std::size_t Samples = Got / FileFrame * static_cast<std::size_t>(Channels);
    auto* Out = static_cast<std::uint8_t*>(Buffer);
    for (std::size_t I = 0; I < Samples; ++I) {
        // 8-bit samples are unsigned, centred on 128, and are widened as (u - 128) * 256;
        // 16-bit ones are signed little-endian.
        const std::int16_t Sample = FillFormat.FileBits == 8
            ? static_cast<std::int16_t>((PcmStaging[I] - 128) * 256)
            : static_cast<std::int16_t>(PcmStaging[2 * I] | (PcmStaging[2 * I + 1] << 8));
        std::memcpy(Out + 2 * I, &Sample, 2);
    }
    Len = static_cast<std::int32_t>(2 * Samples);
    return Len == Asked ? frMore : frEnd;
}

} // namespace

void AudFillSetFile(TAudFile* File) { FillFile = File; }

void AudFillSetFormat(const TAudFormat& Format) { NextFormat = Format; }

std::uint8_t AudFill(void* Buffer, std::int32_t& Len, bool Restart)
{
    if (FillFile == nullptr)
        throw EInOutError("Cannot read the sound file: no file is open.");
    if (Restart) {
        // Positioning comes first: when it fails, the decoder state stays as it was.
        FillFile->Seek(NextFormat.DataStart);
        Buffers.Rest = {}; // no part of a chunk is left over from the previous pass
        FillFormat = NextFormat;
        PcmLeft = FillFormat.DataLength;
        Decoder[0] = Decoder[1] = TAdpcmState{};
        Westwood.Restart();
    }
    switch (FillFormat.Codec) {
    case TAudCodec::WestwoodAdpcm:
        return FillWestwood(Buffer, Len);
    case TAudCodec::Pcm:
        return FillPcm(Buffer, Len);
    case TAudCodec::ImaAdpcm:
        break;
    }
    return FillIma(Buffer, Len);
}
