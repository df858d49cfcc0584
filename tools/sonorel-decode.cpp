// sonorel-decode [--calls | --wav] [--start SECONDS] [--end SECONDS] [-o OUTPUT] FILE
// sonorel-decode -h | --help | --version
//
// Fills buffers from FILE with AudFill exactly as the player does (OutputBufferSize bytes each,
// restart on the first call only) until the first frEnd, and writes the first Len
// bytes of every buffer. --start begins the pass at a time (AudFillSetStart), --end
// stops writing at one; both are counted at the file's own rate, the sample at t being
// floor(t * rate). The bytes are signed 16-bit little-endian samples, interleaved at the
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

const char* const Usage = "Usage: sonorel-decode [--calls | --wav] [--start SECONDS] [--end SECONDS] [-o OUTPUT] FILE\n"
                          "       sonorel-decode -h | --help | --version\n"
                          "\n"
                          "Decodes the AUD file FILE as the player does and writes its samples as signed\n"
                          "16-bit little-endian numbers, interleaved at the file's channel count (8-bit\n"
                          "samples widened as (u - 128) * 256), to standard output or to OUTPUT.\n"
                          "\n"
                          "  --wav            write a WAV file: 16-bit PCM at the file's rate and channel\n"
                          "                   count\n"
                          "  --calls          write one line per fill call instead: its result and length\n"
                          "  --start SECONDS  begin at that time: decimal seconds at the file's own rate,\n"
                          "                   the sample at t being floor(t * rate)\n"
                          "  --end SECONDS    stop at that time: the sample there is not written\n"
                          "  -o OUTPUT        write to the file OUTPUT instead of standard output\n"
                          "  -h, --help       print this help and exit\n"
                          "  --version        print the version and exit\n";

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

// A time on the command line: decimal seconds, kept as written so that it becomes a
// sample exactly, whatever the rate.
struct TTime {
    bool Given = false;
    std::uint64_t Whole = 0;    // seconds
    std::uint64_t Fraction = 0; // the digits after the point, as a number
    std::uint64_t Scale = 1;    // 10 to the number of those digits
};

// Reads "12", "12.5" or ".5"; false for anything else. Digits beyond the eighteenth after
// the point are dropped.
bool ParseTime(const std::string& Text, TTime& Time)
{
    Time = {};
    Time.Given = true;
    std::size_t At = 0;
    bool Digits = false;
    for (; At < Text.size() && Text[At] >= '0' && Text[At] <= '9'; ++At, Digits = true) {
        if (Time.Whole > 100000000) // beyond three years: no sound lasts that long
            return false;
        Time.Whole = 10 * Time.Whole + static_cast<std::uint64_t>(Text[At] - '0');
    }
    if (At < Text.size() && Text[At] == '.')
        for (++At; At < Text.size() && Text[At] >= '0' && Text[At] <= '9'; ++At, Digits = true)
            if (Time.Scale < 1000000000000000000u) {
                Time.Fraction = 10 * Time.Fraction + static_cast<std::uint64_t>(Text[At] - '0');
                Time.Scale *= 10;
            }
    return Digits && At == Text.size();
}

// The sample at Time: floor(Time * Rate).
std::uint64_t SampleAt(const TTime& Time, int Rate)
{
    const auto Per = static_cast<std::uint64_t>(Rate);
    return Time.Whole * Per
        + static_cast<std::uint64_t>(static_cast<unsigned __int128>(Time.Fraction) * Per / Time.Scale);
}

// The bytes of output the pass begins at and how many of them are written (negative: to
// the end).
struct TRange {
    std::int32_t Start = 0;
    std::int64_t Length = -1;
};

TRange RangeOf(const TTime& Start, const TTime& End, const TAudFormat& Format)
{
    const auto Frame = static_cast<std::uint64_t>(2 * Format.Channels);
    constexpr std::uint64_t Largest = 0x7FFFFFFF;
    const std::uint64_t First = Start.Given ? SampleAt(Start, Format.SampleRate) * Frame : 0;
    TRange Range;
    Range.Start = static_cast<std::int32_t>(std::min(First, Largest));
    if (End.Given) {
        const std::uint64_t Last = SampleAt(End, Format.SampleRate) * Frame;
        Range.Length = Last > First ? static_cast<std::int64_t>(Last - First) : 0;
    }
    return Range;
}

struct TOptions {
    TOutput Output = TOutput::Raw;
    TTime Start;
    TTime End;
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

// Plays the file through AudFill from the range's start to its end, handing each call's
// result and bytes to Take (the last call's cut at the range's end); stops early when
// Take returns false.
template <typename TTake>
bool PlayThrough(const TRange& Range, TTake Take)
{
    AudFillSetStart(Range.Start);
    std::int64_t Left = Range.Length;
    for (bool Restart = true;; Restart = false) {
        std::int32_t Len = OutputBufferSize;
        const std::uint8_t Result = AudFill(Buffer, Len, Restart);
        const bool Reached = Left >= 0 && Len >= Left;
        if (Reached)
            Len = static_cast<std::int32_t>(Left);
        else if (Left >= 0)
            Left -= Len;
        if (!Take(Result, Len))
            return false;
        if (Result != frMore || Reached)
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
    const TRange Range = RangeOf(Options.Start, Options.End, Format);

    // A WAV header states the size of what follows, so a first pass counts it.
    std::uint64_t DataSize = 0;
    if (Options.Output == TOutput::Wav)
        PlayThrough(Range, [&DataSize](std::uint8_t, std::int32_t Len) {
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
        Written = WriteAll(Handle, Head.data(), Head.size())
            && PlayThrough(Range,
                           [Handle](std::uint8_t, std::int32_t Len) {
                               return WriteAll(Handle, Buffer, static_cast<std::size_t>(Len));
                           })
            && (DataSize % 2 == 0 || WriteAll(Handle, &Pad, 1));
    } else if (Options.Output == TOutput::Calls) {
        Written = PlayThrough(
            Range,
            [Handle](std::uint8_t Result, std::int32_t Len) {
                return dprintf(Handle, "%s %d\n", ResultName(Result), static_cast<int>(Len)) > 0;
            });
    } else {
        Written = PlayThrough(
            Range,
            [Handle](std::uint8_t, std::int32_t Len) {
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
        else if ((Argument == "--start" || Argument == "--end") && I + 1 < Argc) {
            TTime& Time = Argument == "--start" ? Options.Start : Options.End;
            Misused = Misused || Time.Given;
            if (!ParseTime(Argv[++I], Time)) {
                std::fprintf(stderr, "sonorel-decode: %s takes a time in seconds, as 12 or 12.5: \"%s\" is not one\n",
                             Argument.c_str(), Argv[I]);
                return 2;
            }
        } else if (Argument == "-o" && I + 1 < Argc && Options.OutputPath.empty())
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
