// libFuzzer target: any file contents, loaded as the player loads them and played to
// the end with AudFill, in the format its header gives (IMA ADPCM mono or stereo,
// Westwood ADPCM); a refused header is played as mono IMA ADPCM all the same. AddressSanitizer catches any access
// outside the buffers; the checks below catch a fill that reports more than it was asked for or that does not start
// again identically.

#include "aud/AudFile.h"
#include "aud/AudFill.h"
#include "aud/AudFormat.h"
#include "aud/AudHeader.h"
#include "aud/InOutError.h"
#include "stream/FillProc.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int32_t BufferSize = 32768;
// A file of n bytes holds at most n / 8 chunks; this cap is far above what the
// fuzzer's inputs can need and only stops a fill that never ends.
constexpr int MaxCalls = 4096;

[[noreturn]] void Finding(const char* What)
{
    std::fprintf(stderr, "fuzz_audfill: %s\n", What);
    std::abort();
}

// Fills until frEnd and returns the output of the first call.
std::vector<std::uint8_t> PlayToEnd(std::uint8_t* Buffer)
{
    std::vector<std::uint8_t> First;
    for (int Call = 0; Call < MaxCalls; ++Call) {
        std::int32_t Len = BufferSize;
        const std::uint8_t Result = AudFill(Buffer, Len, Call == 0);
        if (Len < 0 || Len > BufferSize)
            Finding("Len outside 0 .. the length asked for");
        if (Result != frMore && Result != frEnd)
            Finding("result other than frMore or frEnd");
        if (Result == frMore && Len != BufferSize)
            Finding("frMore with a short Len");
        if (Call == 0)
            First.assign(Buffer, Buffer + Len);
        if (Result == frEnd)
            return First;
    }
    Finding("no frEnd within the call cap");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const int Memory = memfd_create("fuzz_audfill", MFD_CLOEXEC);
    if (Memory < 0)
        return 0;
    if (Size > 0 && write(Memory, Data, Size) != static_cast<ssize_t>(Size)) {
        close(Memory);
        return 0;
    }
    TAudFile File;
    if (File.Open("/proc/self/fd/" + std::to_string(Memory))) {
        AudHeader Header;
        TAudFormat Format;
        if (ReadAudHeader(File, Header) && IsAudHeaderAccepted(Header))
            Format = AudFormatOf(Header);
        AudFillSetFormat(Format);
        // Exactly the size AudFill may write, so any byte beyond it is an overrun.
        std::vector<std::uint8_t> Buffer(BufferSize);
        AudFillSetFile(&File);
        try {
            const std::vector<std::uint8_t> FirstPass = PlayToEnd(Buffer.data());
            if (PlayToEnd(Buffer.data()) != FirstPass)
                Finding("a restart does not repeat the first call");
        } catch (const EInOutError&) {
            // Reading a memory file cannot fail; but an error is a clean outcome too.
        }
        AudFillSetFile(nullptr);
    }
    close(Memory);
    return 0;
}
