// libFuzzer target: any file contents, read as the player reads a file that is not an
// accepted AUD file (ReadWavHeader), and when they are taken as a WAV file, played to the
// end with AudFill. AddressSanitizer catches any access outside the buffers; the checks
// below catch a format that points outside the file or plays what the file cannot hold,
// a fill that reports more than it was asked for or more than the data holds, and a
// restart that does not play the same again.

#include "aud/AudFile.h"
#include "aud/AudFill.h"
#include "aud/AudFormat.h"
#include "aud/InOutError.h"
#include "aud/WavReader.h"
#include "stream/FillProc.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int32_t BufferSize = 32768;
// Far more calls than a fuzzer's input can fill; only stops a fill that never ends.
constexpr int MaxCalls = 4096;

[[noreturn]] void Finding(const char* What)
{
    std::fprintf(stderr, "fuzz_wavreader: %s\n", What);
    std::abort();
}

void CheckFormat(const TWavInfo& Info, std::size_t Size)
{
    const TAudFormat& Format = Info.Format;
    if (Format.Codec != TAudCodec::Pcm)
        Finding("an accepted file not read as PCM");
    if ((Format.Channels != 1 && Format.Channels != 2) || (Format.FileBits != 8 && Format.FileBits != 16))
        Finding("channels or sample size that do not play");
    if (Format.SampleRate < MinPlaybackRate || Format.SampleRate > MaxPlaybackRate)
        Finding("a rate outside the range that plays");
    const std::int64_t Frame = Format.Channels * Format.FileBits / 8;
    // The RIFF header, a format chunk of at least 16 bytes and the data chunk's header.
    if (Format.DataStart < 44 || Format.DataLength < 0 || Format.DataLength % Frame != 0)
        Finding("data start or length impossible");
    if (Format.DataStart + Format.DataLength > static_cast<std::int64_t>(Size))
        Finding("data said to run past the end of the file");
    if (Format.DataLength > Info.DeclaredDataSize)
        Finding("more data than the data chunk declares");
}

// Fills until frEnd; returns all the output.
std::vector<std::uint8_t> PlayToEnd(std::uint8_t* Buffer, const TAudFormat& Format)
{
    std::vector<std::uint8_t> All;
    for (int Call = 0; Call < MaxCalls; ++Call) {
        std::int32_t Len = BufferSize;
        const std::uint8_t Result = AudFill(Buffer, Len, Call == 0);
        if (Len < 0 || Len > BufferSize || Len % (2 * Format.Channels) != 0)
            Finding("Len outside 0 .. the length asked for, or not whole frames");
        if (Result != frMore && Result != frEnd)
            Finding("result other than frMore or frEnd");
        if (Result == frMore && Len != BufferSize)
            Finding("frMore with a short Len");
        All.insert(All.end(), Buffer, Buffer + Len);
        if (Result == frEnd) {
            if (static_cast<std::int64_t>(All.size()) != Format.DataLength * 16 / Format.FileBits)
                Finding("output other than the data's samples");
            return All;
        }
    }
    Finding("no frEnd within the call cap");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const int Memory = memfd_create("fuzz_wavreader", MFD_CLOEXEC);
    if (Memory < 0)
        return 0;
    if (Size > 0 && write(Memory, Data, Size) != static_cast<ssize_t>(Size)) {
        close(Memory);
        return 0;
    }
    TAudFile File;
    if (File.Open("/proc/self/fd/" + std::to_string(Memory))) {
        try {
            TWavInfo Info;
            const TWavCheck Check = ReadWavHeader(File, Info);
            if (Check == TWavCheck::Refused && Info.Reason.empty())
                Finding("refused without a reason");
            if (Check == TWavCheck::Accepted) {
                CheckFormat(Info, Size);
                // Exactly the size AudFill may write, so any byte beyond it is an overrun.
                std::vector<std::uint8_t> Buffer(BufferSize);
                AudFillSetFile(&File);
                AudFillSetFormat(Info.Format);
                const std::vector<std::uint8_t> FirstPass = PlayToEnd(Buffer.data(), Info.Format);
                if (PlayToEnd(Buffer.data(), Info.Format) != FirstPass)
                    Finding("a restart does not play the same again");
                AudFillSetFile(nullptr);
            }
        } catch (const EInOutError&) {
            // Reading a memory file cannot fail; but an error is a clean outcome too.
            AudFillSetFile(nullptr);
        }
    }
    close(Memory);
    return 0;
}
