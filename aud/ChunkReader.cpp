#include "aud/ChunkReader.h"

#include "aud/AudFile.h"

#include <algorithm>

namespace {

// Each packed byte holds two codes: the low nibble is the earlier one.
void ExpandNibbles(const std::uint8_t* Packed, std::size_t ByteCount, std::uint8_t* Codes)
{
    for (std::size_t I = 0; I < ByteCount; ++I) {
        Codes[2 * I] = Packed[I] & 0x0F;
        Codes[2 * I + 1] = Packed[I] >> 4;
    }
}

// Reads Wanted packed bytes in pieces that fit PayloadBuffer and appends their codes.
// Returns the bytes read: fewer than Wanted where the file ends.
std::size_t ReadPayload(TAudFile& File, std::size_t Wanted, TChunkBuffers& Buffers, std::size_t& CodeCount)
{
    std::size_t Read = 0;
    while (Read < Wanted) {
        const std::size_t Piece = std::min(Wanted - Read, PayloadBufferSize);
        const std::size_t Got = File.Read(Buffers.PayloadBuffer.data(), Piece);
        ExpandNibbles(Buffers.PayloadBuffer.data(), Got, Buffers.CodeBuffer.data() + CodeCount);
        CodeCount += 2 * Got;
        Read += Got;
        if (Got < Piece)
            break;
    }
    return Read;
}

// Takes what is left of the current chunk (Buffers.Rest), as far as CodeBuffer has room,
// and adds the output it declares for the codes taken to Total. Returns whether
// gathering goes on with the next chunk.
bool TakeChunk(TAudFile& File, TChunkBuffers& Buffers, std::size_t& CodeCount, std::int32_t& Total)
{
    TChunkRest& Rest = Buffers.Rest;
    // CodeCount is even, so the room is a whole number of packed bytes.
    const std::size_t Room = (CodeBufferSize - CodeCount) / 2;
    const std::size_t Wanted = std::min(Rest.PackedLeft, Room);
    const std::size_t Got = ReadPayload(File, Wanted, Buffers, CodeCount);
    if (Got == Wanted && Wanted < Rest.PackedLeft) {
        // CodeBuffer is full inside the chunk: its rest waits for the next gathering.
        const std::int32_t Share = std::min(4 * static_cast<std::int32_t>(Got), Rest.UnpackedLeft);
        Total += Share;
        Rest.UnpackedLeft -= Share;
        Rest.PackedLeft -= Got;
        return false;
    }
    // The chunk is done: all its packed bytes were read, or the file ended within them.
    const bool Complete = Got == Rest.PackedLeft;
    Total += Rest.UnpackedLeft;
    Rest = {};
    // A chunk that is not a whole number of full chunks is taken as the last one.
    const std::size_t PackedSize = Buffers.Chunk.PackedSize;
    const bool FullSized = PackedSize != 0 && PackedSize % PayloadBufferSize == 0;
    return Complete && FullSized && CodeCount < CodeBufferSize;
}

} // namespace

TGathered GatherCodes(TAudFile& File, TChunkBuffers& Buffers)
{
    TGathered Gathered;
    std::size_t CodeCount = 0;
    bool GoOn = true;
    if (Buffers.Rest.PackedLeft > 0)
        GoOn = TakeChunk(File, Buffers, CodeCount, Gathered.RunningTotal);
    while (GoOn) {
        std::array<std::uint8_t, ChunkHeaderSize> HeaderBytes{};
        if (File.Read(HeaderBytes.data(), HeaderBytes.size()) < HeaderBytes.size())
            break; // the data has ended; a partial chunk header adds nothing
        Buffers.Chunk = ChunkHeaderFromBytes(HeaderBytes);
        Buffers.Rest = {Buffers.Chunk.PackedSize, Buffers.Chunk.UnpackedSize};
        GoOn = TakeChunk(File, Buffers, CodeCount, Gathered.RunningTotal);
    }
    Gathered.CodeCount = static_cast<std::uint16_t>(CodeCount);
    return Gathered;
}
