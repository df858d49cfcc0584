// make-westwood-aud FILE [SECONDS]
//
// Writes a Westwood ADPCM AUD file (22050 Hz, 8-bit mono) of SECONDS seconds (default
// 3600) for the decoding benchmarks: a tone with a slow vibrato under pink-ish noise,
// with a second of silence every ten, coded in chunks of 2048 samples the way a simple
// encoder would: repeats for runs of one value, 4-bit steps where they follow the
// signal, 2-bit steps where it barely moves, 5-bit deltas and literal samples where it
// jumps. Every kind of code thus occurs in proportions like those of real sound.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int Rate = 22050;
constexpr int ChunkSamples = 2048;
constexpr int FourBitSteps[16] = {-9, -8, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 8};

int Clamp8(int Value) { return Value < 0 ? 0 : (Value > 255 ? 255 : Value); }

// The 4-bit code whose step brings Current nearest to Target.
int NearestFourBit(int Current, int Target)
{
    int Best = 0;
    for (int Code = 1; Code < 16; ++Code)
        if (std::abs(Clamp8(Current + FourBitSteps[Code]) - Target)
            < std::abs(Clamp8(Current + FourBitSteps[Best]) - Target))
            Best = Code;
    return Best;
}

std::vector<std::uint8_t> EncodeChunk(const std::uint8_t* In, int Count)
{
    std::vector<std::uint8_t> Out;
    int Current = 128;
    int I = 0;
    while (I < Count) {
        int Same = 0;
        while (I + Same < Count && Same < 64 && In[I + Same] == Current)
            ++Same;
        const int Jump = In[I] - Current;
        if (Same >= 4) { // a run of the current sample
            Out.push_back(static_cast<std::uint8_t>(0xC0 | (Same - 1)));
            I += Same;
        } else if (Jump > 16 || Jump < -16) { // a jump: literal samples
            int Run = 1;
            while (I + Run < Count && Run < 8 && std::abs(In[I + Run] - In[I + Run - 1]) > 8)
                ++Run;
            Out.push_back(static_cast<std::uint8_t>(0x80 | (Run - 1)));
            for (int K = 0; K < Run; ++K)
                Out.push_back(In[I + K]);
            Current = In[I + Run - 1];
            I += Run;
        } else if (Jump > 9 || Jump < -9 || I + 1 >= Count) { // one 5-bit delta
            const int Delta = Jump > 15 ? 15 : Jump;
            Out.push_back(static_cast<std::uint8_t>(0xA0 | (Delta & 0x1F)));
            Current = Clamp8(Current + Delta);
            ++I;
        } else if (I + 4 <= Count && std::abs(In[I + 1] - In[I]) <= 1 && std::abs(In[I + 2] - In[I + 1]) <= 1
                   && std::abs(In[I + 3] - In[I + 2]) <= 1 && std::abs(Jump) <= 1) {
            // Quiet: one byte of 2-bit steps (-2 .. 1) for four samples.
            std::uint8_t Steps = 0;
            for (int K = 0; K < 4; ++K) {
                const int Step = std::max(-2, std::min(1, In[I + K] - Current));
                Steps |= static_cast<std::uint8_t>((Step + 2) << (2 * K));
                Current = Clamp8(Current + Step);
            }
            Out.push_back(0x00);
            Out.push_back(Steps);
            I += 4;
        } else { // 4-bit steps, up to 32 bytes of two samples each
            const std::size_t CodeAt = Out.size();
            Out.push_back(0x40);
            int Bytes = 0;
            while (Bytes < 32 && I + 2 <= Count) {
                const int Low = NearestFourBit(Current, In[I]);
                Current = Clamp8(Current + FourBitSteps[Low]);
                const int High = NearestFourBit(Current, In[I + 1]);
                Current = Clamp8(Current + FourBitSteps[High]);
                Out.push_back(static_cast<std::uint8_t>(Low | (High << 4)));
                I += 2;
                ++Bytes;
                if (I < Count && std::abs(In[I] - Current) > 9)
                    break;
            }
            Out[CodeAt] = static_cast<std::uint8_t>(0x40 | (Bytes - 1));
        }
    }
    if (static_cast<int>(Out.size()) == Count) // would read as a stored chunk
        return {In, In + Count};
    return Out;
}

void Put(std::FILE* File, std::uint32_t Value, int Width)
{
    for (int I = 0; I < Width; ++I)
        std::fputc(static_cast<int>((Value >> (8 * I)) & 0xFF), File);
}

} // namespace

int main(int Argc, char** Argv)
{
    if (Argc < 2) {
        std::fprintf(stderr, "usage: make-westwood-aud FILE [SECONDS]\n");
        return 2;
    }
    const long Seconds = Argc > 2 ? std::strtol(Argv[2], nullptr, 10) : 3600;
    std::FILE* File = std::fopen(Argv[1], "wb");
    if (File == nullptr) {
        std::perror(Argv[1]);
        return 1;
    }
    const long Total = Seconds * Rate;
    Put(File, Rate, 2);
    Put(File, 0, 4); // DataSize and OutputSize are written at the end
    Put(File, static_cast<std::uint32_t>(Total), 4);
    Put(File, 0, 1);
    Put(File, 1, 1);

    std::minstd_rand Random(1);
    double Pink = 0;
    std::uint32_t DataSize = 0;
    std::vector<std::uint8_t> Samples(ChunkSamples);
    for (long Start = 0; Start < Total; Start += ChunkSamples) {
        const int Count = static_cast<int>(std::min<long>(ChunkSamples, Total - Start));
        for (int I = 0; I < Count; ++I) {
            const double T = static_cast<double>(Start + I) / Rate;
            Pink = 0.97 * Pink + 0.03 * (static_cast<double>(Random() % 2001) / 1000.0 - 1.0);
            const double Tone = std::sin(2 * M_PI * (330 * T + 3 * std::sin(2 * M_PI * 0.5 * T)));
            const bool Silent = std::fmod(T, 10.0) >= 9.0;
            Samples[static_cast<std::size_t>(I)]
                = static_cast<std::uint8_t>(Silent ? 128 : Clamp8(static_cast<int>(128 + 60 * Tone + 300 * Pink)));
        }
        const std::vector<std::uint8_t> Packed = EncodeChunk(Samples.data(), Count);
        Put(File, static_cast<std::uint32_t>(Packed.size()), 2);
        Put(File, static_cast<std::uint32_t>(Count), 2);
        Put(File, 0xDEAF, 4);
        std::fwrite(Packed.data(), 1, Packed.size(), File);
        DataSize += static_cast<std::uint32_t>(8 + Packed.size());
    }
    std::fseek(File, 2, SEEK_SET);
    Put(File, DataSize, 4);
    return std::fclose(File) == 0 ? 0 : 1;
}
