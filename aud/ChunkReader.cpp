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

// Reads PackedSize bytes of one chunk in pieces that fit PayloadBuffer, appending the
// codes that CodeBuffer has room for. Returns whether every packed byte was present.
bool ReadPayload(TAudFile& File, std::size_t PackedSize, TChunkBuffers& Buffers, std::size_t& CodeCount)
{
    std::size_t Remaining = PackedSize;
    while (Remaining > 0) {
        const std::size_t Piece = std::min(Remaining, PayloadBufferSize);
        const std::size_t Got = File.Read(Buffers.PayloadBuffer.data(), Piece);
        const std::size_t BytesWithRoom = (CodeBufferSize - CodeCount) / 2;
        const std::size_t Taken = std::min(Got, BytesWithRoom);
        ExpandNibbles(Buffers.PayloadBuffer.data(), Taken, Buffers.CodeBuffer.data() + CodeCount);
        CodeCount += 2 * Taken;
        if (Got < Piece)
            return false;
        Remaining -= Got;
    }
    return true;
}

} // namespace

TGathered GatherCodes(TAudFile& File, TChunkBuffers& Buffers)
{
    TGathered Gathered;
    std::size_t CodeCount = 0;
    for (;;) {
        std::array<std::uint8_t, ChunkHeaderSize> HeaderBytes{};
        if (File.Read(HeaderBytes.data(), HeaderBytes.size()) < HeaderBytes.size())
            break; // the data has ended; a partial chunk header adds nothing
        Buffers.Chunk = ChunkHeaderFromBytes(HeaderBytes);
        const std::size_t PackedSize = Buffers.Chunk.PackedSize;
        const bool Complete = ReadPayload(File, PackedSize, Buffers, CodeCount);
        Gathered.RunningTotal += Buffers.Chunk.UnpackedSize;
        // A chunk that is not a whole number of full chunks is taken as the last one.
        const bool FullSized = PackedSize != 0 && PackedSize % PayloadBufferSize == 0;
        if (!Complete || !FullSized || CodeCount >= CodeBufferSize)
            break;
    }
    Gathered.CodeCount = static_cast<std::uint16_t>(CodeCount);
    return Gathered;
}
