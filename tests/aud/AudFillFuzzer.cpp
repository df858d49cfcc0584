// libFuzzer target: any file contents, loaded as the player loads them and played to
// the end with AudFill, in the format its header gives (IMA ADPCM mono or stereo,
// Westwood ADPCM); a refused header is played as mono IMA ADPCM all the same. AddressSanitizer catches any access
// outside the buffers; the checks below catch a fill that reports more than it was asked for or that does not start
// again identically. Passes begun at starts (AudFillSetStart) must give the tail of the whole
// pass from each start on, and a start in a file cut short after it was marked must still end cleanly.

#include "aud/AudFile.h"
#include "aud/AudFill.h"
#include "aud/AudFormat.h"
#include "aud/AudHeader.h"
#include "aud/InOutError.h"
#include "stream/FillProc.h"

#include <algorithm>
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

// Fills until frEnd and returns everything the pass gave. The first call of a pass begun
// at a start may give less than it was asked for and still return frMore.
std::vector<std::uint8_t> PlayToEnd(std::uint8_t* Buffer, bool FromStart = false)
{
    std::vector<std::uint8_t> Played;
    for (int Call = 0; Call < MaxCalls; ++Call) {
        std::int32_t Len = BufferSize;
        const std::uint8_t Result = AudFill(Buffer, Len, Call == 0);
        if (Len < 0 || Len > BufferSize)
            Finding("Len outside 0 .. the length asked for");
        if (Result != frMore && Result != frEnd)
            Finding("result other than frMore or frEnd");
        if (Result == frMore && Len != BufferSize && !(FromStart && Call == 0))
            Finding("frMore with a short Len");
        Played.insert(Played.end(), Buffer, Buffer + Len);
        if (Result == frEnd)
            return Played;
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
            const std::vector<std::uint8_t> Whole = PlayToEnd(Buffer.data());
            if (PlayToEnd(Buffer.data()) != Whole)
                Finding("a restart does not repeat the pass");
            // Starts spread over the output, one taken from the input, and the ends.
            const auto Length = static_cast<std::int64_t>(Whole.size());
            std::uint32_t Chosen = 0;
            std::memcpy(&Chosen, Data, std::min<std::size_t>(Size, sizeof Chosen));
            const std::int64_t Starts[]
                = {Length / 3, Length - 2, 2 * Length / 3 + 1,
                   1,          Length,     static_cast<std::int64_t>(Chosen % static_cast<std::uint32_t>(Length + 64)),
                   Length + 5};
            const std::int64_t Frame = 2 * Format.Channels;
            for (const std::int64_t Start : Starts) {
                AudFillSetStart(static_cast<std::int32_t>(Start));
                const std::vector<std::uint8_t> Tail = PlayToEnd(Buffer.data(), true);
                const std::size_t From
                    = static_cast<std::size_t>(std::min(std::max<std::int64_t>(Start, 0) / Frame * Frame, Length));
                if (Tail.size() != Whole.size() - From
                    || (!Tail.empty() && std::memcmp(Tail.data(), Whole.data() + From, Tail.size()) != 0))
                    Finding("a pass begun at a start is not the tail of the whole pass");
            }
            // The file changes under the marks made above: cut short, then grown with
            // other bytes. Any outcome is right but a crash, a hang or an overrun.
            if (ftruncate(Memory, static_cast<off_t>(Size / 2)) == 0) {
                AudFillSetStart(static_cast<std::int32_t>(2 * Length / 3));
                PlayToEnd(Buffer.data(), true);
                const std::vector<std::uint8_t> Other(Size, 0x5A);
                if (pwrite(Memory, Other.data(), Other.size(), static_cast<off_t>(Size / 2)) > 0) {
                    AudFillSetStart(static_cast<std::int32_t>(Length - 2));
                    PlayToEnd(Buffer.data(), true);
                }
            }
        } catch (const EInOutError&) {
            // Reading a memory file cannot fail; but an error is a clean outcome too.
        }
        AudFillSetFile(nullptr);
    }
    close(Memory);
    return 0;
}
