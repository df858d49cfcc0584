// sonorel-decode [--calls] FILE
//
// Fills buffers from FILE with AudFill exactly as the player does (OutputBufferSize bytes each,
// restart on the first call only) until the first frEnd, and writes the first Len
// bytes of every buffer to standard output: signed 16-bit little-endian mono samples.
// With --calls it prints one line per call instead ("frMore 32768" ... "frEnd 8592").

#include "aud/AudFile.h"
#include "aud/AudFill.h"
#include "aud/AudHeader.h"
#include "aud/InOutError.h"
#include "stream/FillProc.h"
#include "stream/OutputFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

alignas(16) std::uint8_t Buffer[OutputBufferSize];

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

bool WriteAll(const std::uint8_t* Data, std::size_t Count)
{
    while (Count > 0) {
        const ssize_t Written = ::write(STDOUT_FILENO, Data, Count);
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

int Decode(const std::string& Path, bool PrintCalls)
{
    TAudFile File;
    if (!File.Open(Path))
        return Fail("cannot open \"" + Path + "\": " + std::strerror(errno));
    AudHeader Header;
    if (!ReadAudHeader(File, Header))
        return Fail("\"" + Path + "\" is too short to be an AUD file (fewer than 12 bytes)");
    if (!IsAudHeaderAccepted(Header))
        return Fail("\"" + Path + "\": Unknown AUD format!");

    AudFillSetFile(&File);
    for (bool Restart = true;; Restart = false) {
        std::int32_t Len = OutputBufferSize;
        const std::uint8_t Result = AudFill(Buffer, Len, Restart);
        if (PrintCalls) {
            if (std::printf("%s %d\n", ResultName(Result), static_cast<int>(Len)) < 0)
                return Fail("cannot write to standard output");
        } else if (!WriteAll(Buffer, static_cast<std::size_t>(Len))) {
            return Fail(std::string("cannot write to standard output: ") + std::strerror(errno));
        }
        if (Result != frMore)
            break;
    }
    AudFillSetFile(nullptr);
    if (std::fflush(stdout) != 0)
        return Fail("cannot write to standard output");
    return 0;
}

} // namespace

int main(int Argc, char** Argv)
{
    bool PrintCalls = false;
    bool Misused = false;
    std::string Path;
    for (int I = 1; I < Argc; ++I) {
        const std::string Argument = Argv[I];
        if (Argument == "--calls")
            PrintCalls = true;
        else if (Path.empty())
            Path = Argument;
        else
            Misused = true;
    }
    if (Misused || Path.empty()) {
        std::fprintf(stderr, "usage: sonorel-decode [--calls] FILE\n");
        return 2;
    }
    try {
        return Decode(Path, PrintCalls);
    } catch (const EInOutError& Error) {
        return Fail(Error.what());
    }
}
