#include "aud/WestwoodReader.h"

#include "aud/AudFile.h"
#include "aud/AudHeader.h"
#include "aud/WestwoodDecoder.h"

#include <algorithm>
#include <cstring>

void TWestwoodReader::Restart()
{
    FStart = FDecoded = FDeclared = 0;
    FEnded = false;
}

bool TWestwoodReader::NextChunk(TAudFile& File)
{
    if (FEnded)
        return false;
    std::array<std::uint8_t, ChunkHeaderSize> HeaderBytes{};
    if (File.Read(HeaderBytes.data(), HeaderBytes.size()) < HeaderBytes.size()) {
        FEnded = true;
        return false;
    }
    const ChunkHeader Chunk = ChunkHeaderFromBytes(HeaderBytes);
    const std::size_t Present = File.Read(FPacked.data(), Chunk.PackedSize);
    FEnded = Present < Chunk.PackedSize;
    FDeclared = Chunk.UnpackedSize;
    // A chunk cut short is decoded from what arrived, never as a stored one: its
    // missing bytes would otherwise be taken for samples.
    const bool Stored = Chunk.PackedSize == Chunk.UnpackedSize;
    FDecoded = Stored ? Present : WestwoodDecodeCodes(FPacked.data(), Present, FSamples.data(), FDeclared);
    FSource = Stored ? FPacked.data() : FSamples.data();
    FStart = 0;
    return true;
}

std::size_t TWestwoodReader::Read(TAudFile& File, std::uint8_t* Out, std::size_t MaxSamples)
{
    std::size_t Written = 0;
    while (Written < MaxSamples) {
        if (FStart == FDeclared && !NextChunk(File))
            break;
        const std::size_t Run = std::min(MaxSamples - Written, FDeclared - FStart);
        // The decoded samples first, then silence up to what the chunk declares.
        const std::size_t Decoded = FStart < FDecoded ? std::min(Run, FDecoded - FStart) : 0;
        WidenSamples(FSource + FStart, Decoded, Out + 2 * Written);
        std::memset(Out + 2 * (Written + Decoded), 0, 2 * (Run - Decoded));
        FStart += Run;
        Written += Run;
    }
    return Written;
}
