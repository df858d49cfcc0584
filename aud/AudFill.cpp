#include "aud/AudFill.h"

#include "aud/AdpcmDecoder.h"
#include "aud/AudFile.h"
#include "aud/AudHeader.h"
#include "aud/ChunkReader.h"
#include "aud/InOutError.h"
#include "stream/FillProc.h"
#include "stream/OutputFormat.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

static_assert(std::is_same_v<decltype(&AudFill), TFillProc>, "AudFill must be usable as the player's fill procedure");
// Every code becomes one sample of the output format, and a call may write all the codes
// it gathered: they must fit into one of the player's buffers.
static_assert(OutputBits == 16 && OutputChannels == 1, "the decoder writes 16-bit mono samples");
static_assert(CodeBufferSize * OutputBlockAlign <= OutputBufferSize, "one fill fits into one output buffer");

namespace {

// The unit's state: one file, one set of buffers and one decoder for the whole
// program, so that a call allocates nothing. The player never runs two fills at once,
// so none of it needs a lock.
TAudFile* FillFile = nullptr;
TChunkBuffers Buffers; // the chunk header record, PayloadBuffer, CodeBuffer and a chunk's rest
std::uint16_t CodeCount = 0;
TAdpcmState Decoder; // StepIndex and Predictor, carried from call to call

} // namespace

void AudFillSetFile(TAudFile* File) { FillFile = File; }

std::uint8_t AudFill(void* Buffer, std::int32_t& Len, bool Restart)
{
    if (FillFile == nullptr)
        throw EInOutError("Cannot read the sound file: no file is open");
    if (Restart) {
        // Positioning comes first: when it fails, the decoder state stays as it was.
        FillFile->Seek(AudHeaderSize);
        Buffers.Rest = {}; // no part of a chunk is left over from the previous pass
        Decoder = TAdpcmState{};
    }

    const TGathered Gathered = GatherCodes(*FillFile, Buffers);
    CodeCount = Gathered.CodeCount;
    // Decoding only starts once gathering is done, so a read error leaves the buffer
    // untouched.
    AdpcmDecode(Buffers.CodeBuffer.data(), CodeCount, Buffer, Decoder);

    const std::int32_t Asked = Len;
    const std::int32_t Total = Gathered.RunningTotal;
    // The caller plays the first Len bytes of its buffer: never report more than it
    // asked for.
    const std::int32_t Returned = std::clamp(Total, 0, std::max(Asked, 0));
    // Chunks may declare more output than their codes gave (a chunk cut short by the
    // end of the file, a size that does not match). The gap is played as silence, not
    // as whatever the buffer held from an earlier fill.
    const std::int32_t Written = 2 * static_cast<std::int32_t>(CodeCount);
    if (Returned > Written)
        std::memset(static_cast<std::uint8_t*>(Buffer) + Written, 0, static_cast<std::size_t>(Returned - Written));
    Len = Returned;
    return Total == Asked ? frMore : frEnd;
}
