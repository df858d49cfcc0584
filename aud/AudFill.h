#pragma once

// NOTE for the implementer of aud/: the public names here are the contract the window
// and the player code against; the inside is yours.

#include <cstdint>

class TAudFile;

// Hands AudFill the open file it reads from (nullptr: none). The owner keeps the file
// open, and stops the player before it closes or replaces it.
void AudFillSetFile(TAudFile* File);

// The fill procedure for the player (TFillProc): reads the next chunks of the file
// and decodes them into 16-bit mono samples in Buffer (at least 32768 bytes).
std::uint8_t AudFill(void* Buffer, std::int32_t& Len, bool Restart);
