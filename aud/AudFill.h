#pragma once

#include <cstdint>

class TAudFile;

// Hands AudFill the open file it reads from (nullptr: none). The owner keeps the file
// open, and stops the player before it closes or replaces it.
void AudFillSetFile(TAudFile* File);

// The fill procedure for the player (TFillProc): reads the next chunks of the file
// and decodes them into samples of the output format (stream/OutputFormat.h, 16-bit
// mono) in Buffer, which holds at least OutputBufferSize bytes.
//
// Restart true goes back to the first chunk (byte 12) and resets the decoder; otherwise
// the call goes on where the previous one stopped, within a chunk if the previous call
// had no room for all of its codes. One call gathers up to 16384 codes
// and writes that many samples from the start of Buffer, whatever Len asks for, so
// Buffer must hold at least OutputBufferSize (32768) bytes, and at least Len bytes.
//
// Len holds the length asked for on entry. On return it holds the sum of the output
// sizes the chunks read in this call declare (for a chunk split between calls, its
// share of it: see GatherCodes), but never more than the length asked
// for; bytes within it that no sample was decoded for are set to 0. The result is
// frMore when that sum equals the length asked for, frEnd otherwise.
//
// Reads and positionings that fail, and a call with no file set, raise EInOutError;
// nothing is written to Buffer then.
std::uint8_t AudFill(void* Buffer, std::int32_t& Len, bool Restart);
