#include "aud/AudHeader.h"

#include "aud/AudFile.h"

namespace {

// Fields are taken apart byte by byte, so the result is the same on any host and
// never depends on the layout or alignment of a struct.
std::uint16_t LittleEndian16(const std::uint8_t* Bytes)
{
    return static_cast<std::uint16_t>(Bytes[0] | (Bytes[1] << 8));
}

std::uint32_t LittleEndian32(const std::uint8_t* Bytes)
{
    return static_cast<std::uint32_t>(Bytes[0]) | (static_cast<std::uint32_t>(Bytes[1]) << 8)
        | (static_cast<std::uint32_t>(Bytes[2]) << 16) | (static_cast<std::uint32_t>(Bytes[3]) << 24);
}

// Sizes are signed: a stored value of 2^31 or more reads as negative.
std::int32_t LittleEndianSigned32(const std::uint8_t* Bytes)
{
    return static_cast<std::int32_t>(LittleEndian32(Bytes));
}

} // namespace

AudHeader AudHeaderFromBytes(const std::array<std::uint8_t, AudHeaderSize>& Bytes)
{
    AudHeader Header;
    Header.Frequency = LittleEndian16(&Bytes[0]);
    Header.DataSize = LittleEndianSigned32(&Bytes[2]);
    Header.OutputSize = LittleEndianSigned32(&Bytes[6]);
    Header.Flags = Bytes[10];
    Header.Compression = Bytes[11];
    return Header;
}

ChunkHeader ChunkHeaderFromBytes(const std::array<std::uint8_t, ChunkHeaderSize>& Bytes)
{
    ChunkHeader Header;
    Header.PackedSize = LittleEndian16(&Bytes[0]);
    Header.UnpackedSize = LittleEndian16(&Bytes[2]);
    Header.Spare = {Bytes[4], Bytes[5], Bytes[6], Bytes[7]};
    return Header;
}

bool ReadAudHeader(TAudFile& File, AudHeader& Header)
{
    std::array<std::uint8_t, AudHeaderSize> Bytes{};
    File.Seek(0);
    if (File.Read(Bytes.data(), Bytes.size()) < Bytes.size())
        return false;
    Header = AudHeaderFromBytes(Bytes);
    return true;
}

bool IsAudHeaderAccepted(const AudHeader& Header)
{
    return Header.Compression == ImaAdpcmCompression || Header.Compression == WestwoodAdpcmCompression
        || Header.Flags == ImaAdpcmFlags;
}
