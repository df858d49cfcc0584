#pragma once

#include <array>
#include <cstdint>

class TAudFile;

// The 12-byte header at the start of an AUD file, all fields little-endian.
struct AudHeader {
    std::uint16_t Frequency = 0;  // declared sample rate (see AudFormatOf)
    std::int32_t DataSize = 0;    // declared size of the chunk data; shown only
    std::int32_t OutputSize = 0;  // declared size of the output in the file's sample size
    std::uint8_t Flags = 0;       // bit 0: stereo; 2 alone: IMA ADPCM whatever the compression
    std::uint8_t Compression = 0; // 99 is IMA ADPCM, 1 is Westwood ADPCM
};

inline constexpr std::uint8_t ImaAdpcmCompression = 99;
inline constexpr std::uint8_t WestwoodAdpcmCompression = 1;
inline constexpr std::uint8_t ImaAdpcmFlags = 2;
inline constexpr std::uint8_t StereoFlag = 1;

// The 8-byte header before each chunk's packed bytes.
struct ChunkHeader {
    std::uint16_t PackedSize = 0;
    std::uint16_t UnpackedSize = 0;
    std::array<std::uint8_t, 4> Spare{};
};

inline constexpr int AudHeaderSize = 12;
inline constexpr int ChunkHeaderSize = 8;

AudHeader AudHeaderFromBytes(const std::array<std::uint8_t, AudHeaderSize>& Bytes);
ChunkHeader ChunkHeaderFromBytes(const std::array<std::uint8_t, ChunkHeaderSize>& Bytes);

// Reads the header from the start of File in one read of 12 bytes. Returns false, with
// Header untouched, when fewer than 12 bytes arrive; a failed read raises EInOutError.
bool ReadAudHeader(TAudFile& File, AudHeader& Header);

// A file is taken when its compression is 99 (IMA ADPCM) or 1 (Westwood ADPCM), or its
// flags are 2.
bool IsAudHeaderAccepted(const AudHeader& Header);
