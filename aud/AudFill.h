#pragma once

#include "aud/AudFormat.h"

#include <cstdint>

class TAudFile;

// Hands AudFill the open file it reads from (nullptr: none). The owner keeps the file
// open, and stops the player before it closes or replaces it.
void AudFillSetFile(TAudFile* File);

// Tells AudFill how the file's chunks are coded (AudFormatOf its header); until then,
// and after a TAudFormat{}, they are mono IMA ADPCM. Takes effect at the next restart.
// Call it for every file loaded, after opening it: the positions marked in the last
// file are dropped (and their marking stopped), and room for the new file's is reserved.
void AudFillSetFormat(const TAudFormat& Format);

// Where the next restart begins: OutputByte bytes into the decoded sound (AudFill's 16-bit
// output, counted from the first sample; rounded down to a whole frame of the file's
// channels). Taken by the next call with Restart true, once; restarts after that one begin
// at the first sample again. A start at or past the end makes that call return frEnd with
// nothing written (Len 0). Negative: the first sample. It may be called from the owner's
// thread while the player fills on another.
//
// The calls of that pass report Len counted from the start on, and together write exactly
// the samples the pass from the first sample writes from that byte on, ending as it does.
// The first call may give less than it was asked for and still return frMore: for IMA
// ADPCM it writes what is left, from the start, of the call the start falls in, and the
// calls after it are those that follow that call in the pass from the first sample; for
// Westwood ADPCM it is a call as any other, from the start. When the restart that takes
// the start raises EInOutError, the start is spent all the same, and only a restart goes
// on.
//
// A start costs one call's decoding where the file is indexed: IMA ADPCM calls are
// marked (file position and decoder state) as they play and by every start, which
// decodes its way from the last mark before it; Westwood ADPCM chunks are marked from
// their headers. The marks belong to the file and format set: AudFillSetFile and
// AudFillSetFormat (which every load calls, even for a file opened anew in the same
// TAudFile) drop them.
void AudFillSetStart(std::int32_t OutputByte);

// Marks the file set from its start to its end ahead of any start, on a thread of its own
// at the lowest priority and through a handle of its own, so that a first start far into
// a long file costs one call too once the thread has got there: IMA ADPCM calls are
// decoded once each (as a pass asked for OutputBufferSize bytes a call), Westwood ADPCM
// chunk headers read. Call it after AudFillSetFormat, with the file open; marking ends at
// the end of the data, and when a file or format is set again.
void AudFillMarkAhead();
// Whether that marking is still at work.
bool AudFillMarking();

// The fill procedure for the player (TFillProc): reads the next chunks of the file
// and decodes them into 16-bit samples in Buffer, which holds at least OutputBufferSize
// (stream/OutputFormat.h, 32768) bytes, interleaved left, right when the sound has two
// channels.
//
// Restart true goes back to the first chunk (byte 12) and resets the decoder; otherwise
// the call goes on where the previous one stopped, within a chunk if the previous call
// had no room for all of its codes.
//
// IMA ADPCM: one call gathers up to 16384 codes and writes that many samples from the
// start of Buffer, whatever Len asks for, so Buffer must hold at least 32768 bytes (and
// at least Len bytes). Len holds the length asked for on entry. On return it holds the
// sum of the output sizes the chunks read in this call declare (for a chunk split
// between calls, its share: see GatherCodes), but never more than the length asked
// for; bytes within it that no sample was decoded for are set to 0. The result is
// frMore when that sum equals the length asked for, frEnd otherwise.
//
// Westwood ADPCM: one call writes whole samples up to the length asked for, at most
// 32768 bytes, from as many chunks as that takes, each chunk giving the samples its
// UnpackedSize declares (those its codes do not give are 0). Len becomes the bytes
// written; the result is frMore when they are the length asked for, frEnd otherwise.
//
// Reads and positionings that fail, and a call with no file set, raise EInOutError;
// nothing is written to Buffer then.
std::uint8_t AudFill(void* Buffer, std::int32_t& Len, bool Restart);
