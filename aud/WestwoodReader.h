#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class TAudFile;

// Reads the chunks of a Westwood ADPCM file and hands out their samples, widened to 16
// bits, in runs of any length: a chunk may declare up to 65535 samples, more than one
// player buffer holds, so what a run leaves of a chunk waits for the next one.
//
// Each chunk gives as many samples as its UnpackedSize declares; those its codes do not
// produce (a chunk cut short, codes that do not add up) are silence. The data ends at a
// partial chunk header, or after a chunk whose packed bytes were not all present.
class TWestwoodReader {
public:
    static constexpr std::size_t MaxChunkSize = 0xFFFF;

    // Forgets the chunk in hand; the caller moves the file to the first chunk.
    void Restart();

    // Writes up to MaxSamples 16-bit samples at Out and returns how many: fewer only
    // when the data has ended. Reads go on from the file's current position; failed
    // reads raise EInOutError from the file.
    std::size_t Read(TAudFile& File, std::uint8_t* Out, std::size_t MaxSamples);

private:
    // Reads and decodes the next chunk; false when the data has ended.
    bool NextChunk(TAudFile& File);

    std::array<std::uint8_t, MaxChunkSize> FPacked{};  // the packed bytes of the chunk
    std::array<std::uint8_t, MaxChunkSize> FSamples{}; // its decoded 8-bit samples
    const std::uint8_t* FSource = FSamples.data();     // the samples: FPacked when stored
    std::size_t FStart = 0;                            // the next sample to hand out
    std::size_t FDecoded = 0;                          // samples the codes gave
    std::size_t FDeclared = 0;                         // samples the chunk declares
    bool FEnded = false;                               // no chunk follows the one in hand
};
