#pragma once

#include "aud/AudHeader.h"

#include <array>
#include <cstddef>
#include <cstdint>

class TAudFile;

// Gathering: reads chunks from a file's chunk stream and expands their packed bytes
// into 4-bit codes, one code per byte, ready for AdpcmDecode.

inline constexpr std::size_t PayloadBufferSize = 512; // packed bytes of a full chunk
inline constexpr std::size_t CodeBufferSize = 0x4000; // 16384 codes: 16 full chunks

// The storage one gathering works in. The caller keeps it, so that gathering never
// allocates.
struct TChunkBuffers {
    ChunkHeader Chunk;                                           // the chunk being read
    std::array<std::uint8_t, PayloadBufferSize> PayloadBuffer{}; // its packed bytes
    std::array<std::uint8_t, CodeBufferSize> CodeBuffer{};       // codes, stream order
};

struct TGathered {
    std::uint16_t CodeCount = 0;   // codes placed at the start of CodeBuffer
    std::int32_t RunningTotal = 0; // sum of the UnpackedSize of every chunk read
};

// Reads chunks from the file's current position, which must be a chunk header, and
// leaves the position at the chunk header after the last chunk read.
//
// Each chunk's packed bytes are read through PayloadBuffer, at most 512 at a time, and
// their codes (low nibble first) are appended to CodeBuffer while it has room; codes
// beyond its room are dropped. A chunk's UnpackedSize counts whether or not its packed
// bytes were all present. Gathering goes on after a chunk only when all its packed
// bytes were present, its PackedSize is a non-zero multiple of 512 and CodeBuffer is
// not yet full; it ends at once when fewer than 8 bytes of a chunk header remain.
// For chunks of up to 512 packed bytes this means: go on after a full 512-byte chunk.
//
// Read failures raise EInOutError from the file.
TGathered GatherCodes(TAudFile& File, TChunkBuffers& Buffers);
