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
#include <utility>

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
// Westwood output is gathered here first, so that a failed read leaves Buffer as it was;
// so is the call a start falls in, whose samples before the start are dropped.
alignas(16) std::uint8_t Staging[MaxFillBytes];
// Where the next restart begins, in bytes of output; 0: the first sample.
std::int32_t PendingStart = 0;

// What one IMA gathering gave: Written bytes of samples at the start of the buffer, and
// the output the chunks read declare for them.
struct TImaPiece {
    std::int32_t Written = 0;
    std::int32_t Total = 0;
};

// Gathers the next codes and decodes them at Out, which holds MaxFillBytes.
TImaPiece DecodeIma(void* Out)
{
    const TGathered Gathered = GatherCodes(*FillFile, Buffers);
    CodeCount = Gathered.CodeCount;
    // Decoding only starts once gathering is done, so a read error leaves the buffer
    // untouched.
    std::int32_t Written = 2 * static_cast<std::int32_t>(CodeCount);
    if (FillFormat.Channels == 2) {
        AdpcmDecodeStereo(Buffers.CodeBuffer.data(), CodeCount, Out, Decoder);
        Written = (Written + 7) & ~7; // a group cut short is completed with silence
    } else {
        AdpcmDecode(Buffers.CodeBuffer.data(), CodeCount, Out, Decoder[0]);
    }
    return {Written, Gathered.RunningTotal};
}

// The bytes a gathering reports when Asked were asked for: the caller plays the first
// Len bytes of its buffer, so never more than it asked for.
std::int32_t ReturnedOf(const TImaPiece& Piece, std::int32_t Asked)
{
    return std::clamp(Piece.Total, 0, std::max(Asked, 0));
}

std::uint8_t FillIma(void* Buffer, std::int32_t& Len)
{
    const TImaPiece Piece = DecodeIma(Buffer);
    const std::int32_t Asked = Len;
    const std::int32_t Returned = ReturnedOf(Piece, Asked);
    // Chunks may declare more output than their codes gave (a chunk cut short by the
    // end of the file, a size that does not match). The gap is played as silence, not
    // as whatever the buffer held from an earlier fill.
    if (Returned > Piece.Written)
        std::memset(static_cast<std::uint8_t*>(Buffer) + Piece.Written, 0,
                    static_cast<std::size_t>(Returned - Piece.Written));
    Len = Returned;
    return Piece.Total == Asked ? frMore : frEnd;
}

// One call's output gathered in Staging: its first Written bytes are samples, the
// rest up to Returned silence; Result is what the call returns.
struct TStaged {
    std::int32_t Written = 0;
    std::int32_t Returned = 0;
    std::uint8_t Result = frEnd;
};

// Makes the output of the next call in Staging, as a call offered Asked bytes would.
TStaged StageNext(std::int32_t Asked)
{
    if (FillFormat.Codec == TAudCodec::WestwoodAdpcm) {
        const auto Room = static_cast<std::size_t>(std::clamp(Asked, 0, MaxFillBytes) / 2);
        const auto Written = static_cast<std::int32_t>(2 * Westwood.Read(*FillFile, Staging, Room));
        return {Written, Written, Written == Asked ? frMore : frEnd};
    }
    const TImaPiece Piece = DecodeIma(Staging);
    const std::int32_t Returned = ReturnedOf(Piece, Asked);
    return {std::min(Piece.Written, Returned), Returned, Piece.Total == Asked ? frMore : frEnd};
}

// Copies the staged output from byte Skip on to the start of Buffer.
void CopyStaged(void* Buffer, const TStaged& Staged, std::int32_t Skip)
{
    auto* Out = static_cast<std::uint8_t*>(Buffer);
    const std::int32_t Samples = std::max(Staged.Written - Skip, 0);
    if (Samples > 0)
        std::memcpy(Out, Staging + Skip, static_cast<std::size_t>(Samples));
    std::memset(Out + Samples, 0, static_cast<std::size_t>(Staged.Returned - Skip - Samples));
}

std::uint8_t FillWestwood(void* Buffer, std::int32_t& Len)
{
    const TStaged Staged = StageNext(Len);
    CopyStaged(Buffer, Staged, 0);
    Len = Staged.Returned;
    return Staged.Result;
}

// The first call of a pass that begins Start bytes into the output: the calls before
// the one Start falls in are made and dropped, and that one's output is handed on from
// Start. Len becomes the bytes from Start on.
std::uint8_t FillFrom(void* Buffer, std::int32_t& Len, std::int32_t Start)
{
    const std::int32_t Asked = Len;
    std::int64_t Before = 0; // output of the calls dropped so far
    for (;;) {
        const TStaged Staged = StageNext(Asked);
        if (Before + Staged.Returned > Start) {
            const auto Skip = static_cast<std::int32_t>(Start - Before);
            CopyStaged(Buffer, Staged, Skip);
            Len = Staged.Returned - Skip;
            return Staged.Result;
        }
        Before += Staged.Returned;
        // The output ends before the start (a call that gives nothing would never get
        // there either).
        if (Staged.Result != frMore || Staged.Returned == 0) {
            Len = 0;
            return frEnd;
        }
    }
}

} // namespace

void AudFillSetFile(TAudFile* File) { FillFile = File; }

void AudFillSetFormat(const TAudFormat& Format) { NextFormat = Format; }

void AudFillSetStart(std::int32_t OutputByte) { PendingStart = std::max(OutputByte, 0); }

std::uint8_t AudFill(void* Buffer, std::int32_t& Len, bool Restart)
{
    if (FillFile == nullptr)
        throw EInOutError("Cannot read the sound file: no file is open.");
    if (Restart) {
        // The start is taken by this restart, whether it succeeds or not.
        const std::int32_t Start = std::exchange(PendingStart, 0);
        // Positioning comes first: when it fails, the decoder state stays as it was.
        FillFile->Seek(AudHeaderSize);
        Buffers.Rest = {}; // no part of a chunk is left over from the previous pass
        FillFormat = NextFormat;
        Decoder[0] = Decoder[1] = TAdpcmState{};
        Westwood.Restart();
        const std::int32_t Frame = 2 * std::max(FillFormat.Channels, 1);
        if (Start >= Frame)
            return FillFrom(Buffer, Len, Start / Frame * Frame);
    }
    return FillFormat.Codec == TAudCodec::WestwoodAdpcm ? FillWestwood(Buffer, Len) : FillIma(Buffer, Len);
}
