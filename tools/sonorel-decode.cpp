// sonorel-decode [--calls | --wav] [-o OUTPUT] FILE
// sonorel-decode -h | --help | --version
//
// Fills buffers from FILE with AudFill exactly as the player does (OutputBufferSize bytes each,
// restart on the first call only) until the first frEnd, and writes the first Len
// bytes of every buffer: signed 16-bit little-endian samples, interleaved at the
// file's channel count (Westwood ADPCM's 8-bit samples widened as (u - 128) * 256).
// With --wav they are written as a WAV file of 16-bit PCM at the rate and channel
// count the file plays at; with --calls one line per call instead ("frMore 32768" ...
// "frEnd 8592"). -o writes to OUTPUT instead of standard output.

#include "aud/AudFile.h"
#include "aud/AudFill.h"
#include "aud/AudFormat.h"
#include "aud/AudHeader.h"
#include "aud/InOutError.h"
#include "stream/FillProc.h"
#include "stream/OutputFormat.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

alignas(16) std::uint8_t Buffer[OutputBufferSize];

const char* const Usage = "Usage: sonorel-decode [--calls | --wav] [-o OUTPUT] FILE\n"
                          "       sonorel-decode -h | --help | --version\n"
                          "\n"
                          "Decodes the AUD file FILE as the player does and writes its samples as signed\n"
                          "16-bit little-endian numbers, interleaved at the file's channel count (8-bit\n"
                          "samples widened as (u - 128) * 256), to standard output or to OUTPUT.\n"
                          "\n"
                          "  --wav       write a WAV file: 16-bit PCM at the file's rate and channel count\n"
                          "  --calls     write one line per fill call instead: its result and length\n"
                          "  -o OUTPUT   write to the file OUTPUT instead of standard output\n"
                          "  -h, --help  print this help and exit\n"
                          "  --version   print the version and exit\n";

const char* const Version = "sonorel-decode (Sonorel) " SONOREL_VERSION "\n";

// Prints Text to standard output for -h, --help or --version: status 0 once it is out.
int Answer(const char* Text)
{
    std::fputs(Text, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

enum class TOutput {
    Raw,
    Wav,
    Calls
};

struct TOptions {
    TOutput Output = TOutput::Raw;
    std::string Path;
    std::string OutputPath; // empty: standard output
};

const char* ResultName(std::uint8_t Result)
{
    switch (Result) {
    case frMore:
        return "frMore";
    case frNone:
        return "frNone";
    case frEnd:
        return "frEnd";
    default:
        return "unknown";
    }
}

bool WriteAll(int Handle, const std::uint8_t* Data, std::size_t Count)
{
    while (Count > 0) {
        const ssize_t Written = ::write(Handle, Data, Count);
        if (Written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        Data += Written;
        Count -= static_cast<std::size_t>(Written);
    }
    return true;
}

int Fail(const std::string& Message)
{
    std::fprintf(stderr, "sonorel-decode: %s\n", Message.c_str());
    return 1;
}

// Plays the file through AudFill to its end, handing each call's result and bytes to
// Take; stops early when Take returns false.
template <typename TTake>
bool PlayThrough(TTake Take)
{
    for (bool Restart = true;; Restart = false) {
        std::int32_t Len = OutputBufferSize;
        const std::uint8_t Result = AudFill(Buffer, Len, Restart);
        if (!Take(Result, Len))
            return false;
        if (Result != frMore)
            return true;
    }
}

void Put(std::uint8_t*& At, std::uint32_t Value, int Width)
{
    for (int I = 0; I < Width; ++I)
        *At++ = static_cast<std::uint8_t>(Value >> (8 * I));
}

// The 44-byte header of a WAV file holding DataSize bytes of 16-bit PCM. Sizes beyond
// what its 32-bit fields hold are written as the largest they can.
std::array<std::uint8_t, 44> WavHeader(const TAudFormat& Format, std::uint64_t DataSize)
{
    const std::uint64_t Padded = DataSize + DataSize % 2; // RIFF chunks have even sizes
    const auto Clamp32
        = [](std::uint64_t Value) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(Value, 0xFFFFFFFFu)); };
    std::array<std::uint8_t, 44> Bytes{};
    std::uint8_t* At = Bytes.data();
    std::memcpy(At, "RIFF", 4);
    At += 4;
    Put(At, Clamp32(36 + Padded), 4);
    std::memcpy(At, "WAVEfmt ", 8);
    At += 8;
    Put(At, 16, 4);                                                  // fmt chunk size
    Put(At, 1, 2);                                                   // PCM
    Put(At, static_cast<std::uint32_t>(Format.Channels), 2);         // channels
    Put(At, static_cast<std::uint32_t>(Format.SampleRate), 4);       // frames per second
    Put(At, static_cast<std::uint32_t>(Format.OutputByteRate()), 4); // bytes per second
    Put(At, static_cast<std::uint32_t>(2 * Format.Channels), 2);     // bytes per frame
    Put(At, 16, 2);                                                  // bits per sample
    std::memcpy(At, "data", 4);
    At += 4;
    Put(At, Clamp32(DataSize), 4);
    return Bytes;
}

int Decode(const TOptions& Options)
{
    TAudFile File;
    const std::string& Path = Options.Path;
    if (!File.Open(Path))
        return Fail("cannot open \"" + Path + "\": " + std::strerror(errno));
    AudHeader Header;
    if (!ReadAudHeader(File, Header))
        return Fail("\"" + Path + "\" is too short to be an AUD file (fewer than 12 bytes)");
    if (!IsAudHeaderAccepted(Header))
        return Fail("\"" + Path + "\": Unknown AUD format!");
    const TAudFormat Format = AudFormatOf(Header);
    AudFillSetFile(&File);
    AudFillSetFormat(Format);

    // A WAV header states the size of what follows, so a first pass counts it.
    std::uint64_t DataSize = 0;
    if (Options.Output == TOutput::Wav)
        PlayThrough([&DataSize](std::uint8_t, std::int32_t Len) {
            DataSize += static_cast<std::uint64_t>(Len);
            return true;
        });

    int Handle = STDOUT_FILENO;
    std::string OutputName = "standard output";
    if (!Options.OutputPath.empty()) {
        OutputName = "\"" + Options.OutputPath + "\"";
        Handle = ::open(Options.OutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (Handle < 0)
            return Fail("cannot create " + OutputName + ": " + std::strerror(errno));
    }
    const auto WriteFailed
        = [&OutputName]() { return Fail("cannot write to " + OutputName + ": " + std::strerror(errno)); };

    bool Written = true;
    if (Options.Output == TOutput::Wav) {
        const std::array<std::uint8_t, 44> Head = WavHeader(Format, DataSize);
        const std::uint8_t Pad = 0;
        Written = WriteAll(Handle, Head.data(), Head.size()) && PlayThrough([Handle](std::uint8_t, std::int32_t Len) {
                      return WriteAll(Handle, Buffer, static_cast<std::size_t>(Len));
                  })
            && (DataSize % 2 == 0 || WriteAll(Handle, &Pad, 1));
    } else if (Options.Output == TOutput::Calls) {
        Written = PlayThrough([Handle](std::uint8_t Result, std::int32_t Len) {
            return dprintf(Handle, "%s %d\n", ResultName(Result), static_cast<int>(Len)) > 0;
        });
    } else {
        Written = PlayThrough([Handle](std::uint8_t, std::int32_t Len) {
            return WriteAll(Handle, Buffer, static_cast<std::size_t>(Len));
        });
    }
    AudFillSetFile(nullptr);
    if (!Written)
        return WriteFailed();
    if (Handle != STDOUT_FILENO && ::close(Handle) != 0)
        return WriteFailed();
    return 0;
}

} // namespace

int main(int Argc, char** Argv)
{
    TOptions Options;
    bool Misused = false;
    for (int I = 1; I < Argc; ++I) {
        const std::string Argument = Argv[I];
        // Answered wherever they stand, as the other options are read: a file of such a
        // name is given as ./-h.
        if (Argument == "-h" || Argument == "--help")
            return Answer(Usage);
        if (Argument == "--version")
            return Answer(Version);
        if ((Argument == "--calls" || Argument == "--wav") && Options.Output == TOutput::Raw)
            Options.Output = Argument == "--wav" ? TOutput::Wav : TOutput::Calls;
        else if (Argument == "-o" && I + 1 < Argc && Options.OutputPath.empty())
            Options.OutputPath = Argv[++I];
        else if (Options.Path.empty())
            Options.Path = Argument;
        else
            Misused = true;
    }
    if (Misused || Options.Path.empty()) {
        std::fputs(Usage, stderr);
        return 2;
    }
    try {
        return Decode(Options);
    } catch (const EInOutError& Error) {
        return Fail(Error.what());
    }
}
