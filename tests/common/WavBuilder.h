#pragma once

// WAV files made on the spot, for the tests (no Qt): a RIFF header, chunks in the order
// given, each followed by a pad byte when its size is odd.
//
//     const std::string Bytes = WavBuilder::Build({WavBuilder::Format(2, 44100, 16), {"data", Samples}});

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace WavBuilder {

struct TChunk {
    std::string Id;
    std::string Body;
    std::optional<std::uint32_t> Declared = {}; // unset: the body's size
};

inline void Put(std::string& Bytes, std::uint32_t Value, int Width)
{
    for (int I = 0; I < Width; ++I)
        Bytes += static_cast<char>((Value >> (8 * I)) & 0xFF);
}

// A format chunk of 16 bytes, or of 40 with WAVE_FORMAT_EXTENSIBLE carrying SubCoding.
inline TChunk Format(int Channels, std::uint32_t Rate, int Bits, std::uint16_t Coding = 1,
                     std::optional<std::uint16_t> SubCoding = {})
{
    std::string Body;
    const auto Block = static_cast<std::uint32_t>(Channels * Bits / 8);
    Put(Body, SubCoding ? 0xFFFE : Coding, 2);
    Put(Body, static_cast<std::uint32_t>(Channels), 2);
    Put(Body, Rate, 4);
    Put(Body, Rate * Block, 4);
    Put(Body, Block, 2);
    Put(Body, static_cast<std::uint32_t>(Bits), 2);
    if (SubCoding) {
        Put(Body, 22, 2);                               // the extension's size
        Put(Body, static_cast<std::uint32_t>(Bits), 2); // valid bits
        Put(Body, Channels == 2 ? 3 : 4, 4);            // front left and right, or centre
        Put(Body, *SubCoding, 2);                       // the sub-format GUID
        Body += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    return {"fmt ", Body};
}

inline std::string Build(const std::vector<TChunk>& Chunks, const std::string& Form = "WAVE")
{
    std::string Body = Form;
    for (const TChunk& Chunk : Chunks) {
        Body += Chunk.Id;
        Put(Body, Chunk.Declared.value_or(static_cast<std::uint32_t>(Chunk.Body.size())), 4);
        Body += Chunk.Body;
        if (Chunk.Body.size() % 2 != 0)
            Body += '\0';
    }
    std::string Bytes = "RIFF";
    Put(Bytes, static_cast<std::uint32_t>(Body.size()), 4);
    return Bytes + Body;
}

// 16-bit samples as a WAV file stores them, little-endian.
inline std::string Samples16(const std::vector<std::int16_t>& Samples)
{
    std::string Bytes;
    for (const std::int16_t Sample : Samples)
        Put(Bytes, static_cast<std::uint16_t>(Sample), 2);
    return Bytes;
}

} // namespace WavBuilder
