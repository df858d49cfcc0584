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

// A chunk whose codes did not all fit into CodeBuffer: the file position rests inside
// its packed bytes, and the next gathering takes the rest of them before any other chunk.
struct TChunkRest {
    std::size_t PackedLeft = 0;    // packed bytes of the chunk not yet read; 0: none
    std::int32_t UnpackedLeft = 0; // the part of its UnpackedSize not yet counted
};

// The storage one gathering works in. The caller keeps it, so that gathering never
// allocates.
struct TChunkBuffers {
    ChunkHeader Chunk;                                           // the chunk being read
    std::array<std::uint8_t, PayloadBufferSize> PayloadBuffer{}; // its packed bytes
    std::array<std::uint8_t, CodeBufferSize> CodeBuffer{};       // codes, stream order
    TChunkRest Rest;                                             // carried to the next gathering
};

struct TGathered {
    std::uint16_t CodeCount = 0;   // codes placed at the start of CodeBuffer
    std::int32_t RunningTotal = 0; // the output the chunks read declare for their codes
};

// Reads chunks from the file's current position, which must be a chunk header or, when
// Buffers.Rest holds a chunk, the rest of that chunk's packed bytes; the position is left
// where the next gathering goes on. Going back to the first chunk must also clear
// Buffers.Rest.
//
// Each chunk's packed bytes are read through PayloadBuffer, at most 512 at a time, and
// their codes (low nibble first) are appended to CodeBuffer. When CodeBuffer fills up
// inside a chunk, the rest of its packed bytes stay unread and are kept in Buffers.Rest
// for the next gathering, so that chunks of any size play whole. The running total
// counts each chunk's UnpackedSize: a chunk split across gatherings counts four bytes of
// output per packed byte taken (but no more than it declares) until its last piece,
// which counts what is left of its UnpackedSize; a chunk read in one piece counts it
// whole, whether or not its packed bytes were all present.
//
// Gathering goes on after a chunk only when all its packed bytes were present, its
// PackedSize is a non-zero multiple of 512 and CodeBuffer is not yet full; it ends at
// once when fewer than 8 bytes of a chunk header remain. A chunk of fewer than 512
// packed bytes, or of a size that is not a multiple of 512, is thus taken as the last
// one. For chunks of 512 packed bytes each gathering takes exactly 16 chunks.
//
// Read failures raise EInOutError from the file.
TGathered GatherCodes(TAudFile& File, TChunkBuffers& Buffers);
