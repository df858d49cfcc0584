// A reader of its own rather than a library: of all a WAVE file may hold, the player needs
// only the "fmt " and "data" chunks of PCM, which take a page to read. A general sound
// file library would parse far more formats than play here (each a way in for a damaged
// file), read through its own file handle instead of TAudFile's (whose errors the player
// reports), and be one more dependency to install everywhere. This reader reads through
// TAudFile in small pieces, trusts no size it reads, and has its own fuzz target
// (tests/aud/WavReaderFuzzer.cpp).
//
// IMA ADPCM WAV files are refused: their blocks carry a header of their own and a
// different nibble order, which AudFill's IMA path does not read.

#include "aud/WavReader.h"

#include "aud/AudFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr std::uint16_t WaveFormatPcm = 0x0001;
constexpr std::uint16_t WaveFormatExtensible = 0xFFFE;
// A WAVE_FORMAT_EXTENSIBLE sub-format is a GUID whose first two bytes are the format
// code and whose other fourteen are these.
constexpr std::array<std::uint8_t, 14> SubFormatTail
    = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

constexpr int ChunkHeaderBytes = 8;
constexpr int PcmFormatBytes = 16;        // the fields every format chunk has
constexpr int ExtensibleFormatBytes = 40; // with the extension WAVE_FORMAT_EXTENSIBLE needs
// Real files have a handful of chunks before their data; this bounds the walk through a
// damaged one.
constexpr int MaxChunks = 256;
// Chunks up to this size are read past, which the file's read-ahead serves; larger ones
// are skipped by positioning.
constexpr std::uint32_t ReadPastLimit = 4096;

std::uint16_t Get16(const std::uint8_t* Bytes) { return static_cast<std::uint16_t>(Bytes[0] | (Bytes[1] << 8)); }

std::uint32_t Get32(const std::uint8_t* Bytes)
{
    return static_cast<std::uint32_t>(Bytes[0]) | (static_cast<std::uint32_t>(Bytes[1]) << 8)
        | (static_cast<std::uint32_t>(Bytes[2]) << 16) | (static_cast<std::uint32_t>(Bytes[3]) << 24);
}

bool IsId(const std::uint8_t* Bytes, const char* Id) { return std::memcmp(Bytes, Id, 4) == 0; }

// The name of a coding other than PCM, for the reason a file is refused.
std::string CodingName(std::uint16_t Code)
{
    switch (Code) {
    case 0x0002:
        return "Microsoft ADPCM";
    case 0x0003:
        return "floating point";
    case 0x0006:
        return "A-law";
    case 0x0007:
        return "mu-law";
    case 0x0011:
        return "IMA ADPCM";
    case 0x0055:
        return "MPEG layer 3";
    default:
        break;
    }
    char Text[32];
    std::snprintf(Text, sizeof Text, "the coding 0x%04X", static_cast<unsigned>(Code));
    return Text;
}

TWavCheck Refuse(TWavInfo& Info, std::string Reason)
{
    Info.Reason = std::move(Reason);
    return TWavCheck::Refused;
}

// Checks the format chunk's first Size bytes (at most 40) and, when they play, sets the
// format's channels, rate and bits.
TWavCheck TakeFormat(const std::uint8_t* Bytes, std::uint32_t Size, TWavInfo& Info)
{
    if (Size < PcmFormatBytes)
        return Refuse(Info, "its format chunk is " + std::to_string(Size) + " bytes, too short to describe a sound");
    std::uint16_t Coding = Get16(Bytes);
    const int Channels = Get16(Bytes + 2);
    const std::uint32_t Rate = Get32(Bytes + 4);
    const int BlockAlign = Get16(Bytes + 12);
    const int Bits = Get16(Bytes + 14);
    if (Coding == WaveFormatExtensible) {
        const bool Extended = Size >= ExtensibleFormatBytes && Get16(Bytes + 16) >= 22
            && std::equal(SubFormatTail.begin(), SubFormatTail.end(), Bytes + 26);
        if (!Extended)
            return Refuse(Info, "its extensible format chunk is damaged");
        Coding = Get16(Bytes + 24);
    }
    if (Coding != WaveFormatPcm)
        return Refuse(Info, "its sound is coded as " + CodingName(Coding) + "; only 8-bit and 16-bit PCM play");
    if (Bits != 8 && Bits != 16)
        return Refuse(Info, "its samples are " + std::to_string(Bits) + "-bit; only 8-bit and 16-bit PCM play");
    if (Channels != 1 && Channels != 2)
        return Refuse(Info, "it has " + std::to_string(Channels) + " channels; mono and stereo play");
    if (BlockAlign != Channels * Bits / 8)
        return Refuse(Info,
                      "its format chunk is damaged: frames of " + std::to_string(BlockAlign) + " bytes for "
                          + std::to_string(Channels) + " channel(s) of " + std::to_string(Bits) + " bits");
    if (Rate < static_cast<std::uint32_t>(MinPlaybackRate) || Rate > static_cast<std::uint32_t>(MaxPlaybackRate))
        return Refuse(Info,
                      "its rate of " + std::to_string(Rate) + " Hz is outside the " + std::to_string(MinPlaybackRate)
                          + " to " + std::to_string(MaxPlaybackRate) + " Hz that play");
    Info.Format.Codec = TAudCodec::Pcm;
    Info.Format.Channels = Channels;
    Info.Format.SampleRate = static_cast<int>(Rate);
    Info.Format.FileBits = Bits;
    return TWavCheck::Accepted;
}

// Moves the file from Position to Target, reading past a short distance.
void SkipTo(TAudFile& File, std::int64_t Position, std::int64_t Target)
{
    if (Target - Position <= ReadPastLimit) {
        std::array<std::uint8_t, ReadPastLimit> Scratch;
        File.Read(Scratch.data(), static_cast<std::size_t>(Target - Position));
    } else {
        File.Seek(Target);
    }
}

} // namespace

TWavCheck ReadWavHeader(TAudFile& File, TWavInfo& Info)
{
    Info = {};
    std::array<std::uint8_t, 12> Riff{};
    File.Seek(0);
    if (File.Read(Riff.data(), Riff.size()) < Riff.size() || !IsId(&Riff[0], "RIFF") || !IsId(&Riff[8], "WAVE"))
        return TWavCheck::NotWave;

    const std::int64_t FileSize = File.Size();
    std::int64_t Position = 12;
    bool HaveFormat = false;
    for (int Chunk = 0; Chunk < MaxChunks; ++Chunk) {
        std::array<std::uint8_t, ChunkHeaderBytes> Header{};
        if (File.Read(Header.data(), Header.size()) < Header.size())
            break;
        const std::uint32_t Size = Get32(&Header[4]);
        const std::int64_t Body = Position + ChunkHeaderBytes;
        if (IsId(&Header[0], "data")) {
            if (!HaveFormat)
                return Refuse(Info, "its data comes before any format chunk");
            // A size past the end of the file (a recording cut short) plays what is there.
            const int FrameBytes = Info.Format.Channels * Info.Format.FileBits / 8;
            std::int64_t Present = std::clamp<std::int64_t>(FileSize - Body, 0, Size);
            Present = std::min<std::int64_t>(Present, std::numeric_limits<std::int32_t>::max());
            Info.Format.DataStart = Body;
            Info.Format.DataLength = Present - Present % FrameBytes;
            Info.DeclaredDataSize = Size;
            return TWavCheck::Accepted;
        }
        std::uint32_t Readable = 0; // bytes of the body read here
        if (IsId(&Header[0], "fmt ")) {
            Readable = std::min<std::uint32_t>(Size, ExtensibleFormatBytes);
            std::array<std::uint8_t, ExtensibleFormatBytes> Bytes{};
            const std::size_t Got = File.Read(Bytes.data(), Readable);
            if (TakeFormat(Bytes.data(), static_cast<std::uint32_t>(Got), Info) == TWavCheck::Refused)
                return TWavCheck::Refused;
            HaveFormat = true;
        }
        // The next chunk begins after the body and the pad byte of an odd size.
        const std::int64_t Next = Body + Size + (Size & 1);
        if (Next >= FileSize)
            break;
        SkipTo(File, Body + Readable, Next);
        Position = Next;
    }
    if (!HaveFormat)
        return Refuse(Info, "it has no format chunk");
    return Refuse(Info, "it holds no data chunk");
}

AudHeader AudHeaderOfWav(const TWavInfo& Info)
{
    AudHeader Header;
    Header.Frequency = static_cast<std::uint16_t>(Info.Format.SampleRate);
    Header.DataSize = static_cast<std::int32_t>(
        std::min<std::uint32_t>(Info.DeclaredDataSize, std::numeric_limits<std::int32_t>::max()));
    Header.OutputSize = static_cast<std::int32_t>(Info.Format.DataLength);
    Header.Flags = Info.Format.Channels == 2 ? StereoFlag : 0;
    return Header;
}
