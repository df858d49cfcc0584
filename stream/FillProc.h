#pragma once

#include <cstdint>

// Results of a fill procedure. The procedure returns one byte; values other than
// these three are possible and end feeding.
enum TFillResult : std::uint8_t {
    frMore = 0, // the buffer is filled and more data follows
    frNone = 1, // there is no data at all: nothing is played from this buffer
    frEnd = 2,  // the data ended in this buffer; its first Len bytes are valid
};

// Fills one buffer of the player.
//   Buffer  the buffer's sample memory
//   Len     on entry the buffer's size in bytes; on return the number of bytes,
//           from the start of the buffer, to play (0 to the size on entry)
//   Restart true on the first fill of every pass: start again from the beginning
// May throw; the player then ends feeding as for frNone and keeps the error text.
using TFillProc = std::uint8_t (*)(void* Buffer, std::int32_t& Len, bool Restart);
