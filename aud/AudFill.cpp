#include "aud/AudFill.h"

#include "aud/AdpcmDecoder.h"
#include "aud/AudFile.h"
#include "aud/AudHeader.h"
#include "aud/ChunkReader.h"
#include "aud/InOutError.h"
#include "aud/WestwoodReader.h"
#include "stream/FillProc.h"
#include "stream/OutputFormat.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <utility>
#include <vector>

static_assert(std::is_same_v<decltype(&AudFill), TFillProc>, "AudFill must be usable as the player's fill procedure");
// Every code becomes one 16-bit sample, of one channel or the other, and a call may
// write all the codes it gathered: they must fit into one of the player's buffers.
static_assert(OutputBits == 16, "the decoders write 16-bit samples");
static_assert(CodeBufferSize * 2 <= OutputBufferSize, "one fill fits into one output buffer");
static_assert(CodeBufferSize % 4 == 0, "a full fill ends after a whole group of stereo codes");

namespace {

constexpr std::int32_t MaxFillBytes = 2 * static_cast<std::int32_t>(CodeBufferSize);

// The unit's state: one file, one set of buffers and one decoder for the whole
// program, so that a call allocates nothing. The player never runs two fills at once,
// so none of it needs a lock.
TAudFile* FillFile = nullptr;
TAudFormat NextFormat;  // set by AudFillSetFormat, taken at a restart
TAudFormat FillFormat;  // the format being decoded
TChunkBuffers Buffers;  // the chunk header record, PayloadBuffer, CodeBuffer and a chunk's rest
TAdpcmState Decoder[2]; // StepIndex and Predictor per channel, carried from call to call
TWestwoodReader Westwood;
// Westwood output is gathered here first, so that a failed read leaves Buffer as it was;
// so is the call a start falls in, whose samples before the start are dropped.
alignas(16) std::uint8_t Staging[MaxFillBytes];
// Where the next restart begins, in bytes of output; 0: the first sample.
// Atomic: the owner may set it while the player fills on its own thread.
std::atomic<std::int32_t> PendingStart{0};

// The index of an IMA ADPCM pass. The decoder's state runs on from chunk to chunk, so a
// place in the sound can only be decoded from what comes before it: a mark keeps, for
// one call of the pass, everything that call's gathering and decoding start from. Every
// call before the last gives exactly what it was asked for (that is what makes it return
// frMore), so call K begins K * MarksAsked bytes into the output, and a start needs one
// call from the mark of the call it falls in.
struct TImaMark {
    std::int64_t Offset = AudHeaderSize; // the file position of the gathering
    TChunkRest Rest;                     // the part of a chunk it begins with
    ChunkHeader Chunk;                   // that chunk's header
    TAdpcmState Decoder[2];
};
// Marks of calls 0, 1, 2 ... of a pass of the file and format in use, each call asked
// for MarksAsked bytes. Made as the file plays, as far as the room reserved allows, by
// a start, which makes the calls up to its own as far as they are missing, and by the
// marker thread (AudFillMarkAhead). Both are shared with that thread: they are read and
// changed under MarksLock only.
std::mutex MarksLock;
std::vector<TImaMark> ImaMarks;
std::int32_t MarksAsked = 0;
// Room for the marks of a whole file is reserved when the file or format is set (a call of
// 16384 codes reads 8192 packed bytes), up to 65536 marks (3 MB, over three hours of
// 48000 Hz stereo); beyond that, only starts add marks.
constexpr std::int64_t PackedBytesPerCall = static_cast<std::int64_t>(CodeBufferSize) / 2;
constexpr std::int64_t MostMarksReserved = 65536;
// The index of a Westwood ADPCM file: its chunks start afresh, so a place needs only the
// chunk it falls in. Marks of the chunk starts, in file order, the first at the first
// chunk, made from the chunk headers alone by the starts that need them or all at once by
// the marking thread; when WestwoodMarksEnd is set the last mark is where the data ends,
// not a chunk. Shared with that thread under MarksLock, as the IMA ADPCM marks are.
struct TWestwoodMark {
    std::int64_t Offset = AudHeaderSize; // the chunk header's file position
    std::int64_t Sample = 0;             // the output sample the chunk begins with
};
std::vector<TWestwoodMark> WestwoodMarks;
bool WestwoodMarksEnd = false;

// The pass being played: the call about to be made, and whether each call before it
// gave all it was asked for, so that it begins at PassCall * MarksAsked.
std::int64_t PassCall = 0;
bool PassWhole = true;

// What one IMA gathering gave: Written bytes of samples at the start of the buffer, and
// the output the chunks read declare for them.
struct TImaPiece {
    std::int32_t Written = 0;
    std::int32_t Total = 0;
};

// Gathers the next codes of File into Chunks and decodes them at Out, which holds
// MaxFillBytes, carrying the decoder state in States.
TImaPiece DecodeImaFrom(TAudFile& File, TChunkBuffers& Chunks, TAdpcmState (&States)[2], int Channels, void* Out)
{
    const TGathered Gathered = GatherCodes(File, Chunks);
    // Decoding only starts once gathering is done, so a read error leaves the buffer
    // untouched.
    std::int32_t Written = 2 * static_cast<std::int32_t>(Gathered.CodeCount);
    if (Channels == 2) {
        AdpcmDecodeStereo(Chunks.CodeBuffer.data(), Gathered.CodeCount, Out, States);
        Written = (Written + 7) & ~7; // a group cut short is completed with silence
    } else {
        AdpcmDecode(Chunks.CodeBuffer.data(), Gathered.CodeCount, Out, States[0]);
    }
    return {Written, Gathered.RunningTotal};
}

// Gathers the next codes of the file set and decodes them at Out.
TImaPiece DecodeIma(void* Out) { return DecodeImaFrom(*FillFile, Buffers, Decoder, FillFormat.Channels, Out); }

// The bytes a gathering reports when Asked were asked for: the caller plays the first
// Len bytes of its buffer, so never more than it asked for.
std::int32_t ReturnedOf(const TImaPiece& Piece, std::int32_t Asked)
{
    return std::clamp(Piece.Total, 0, std::max(Asked, 0));
}

TImaMark CurrentMark() { return {FillFile->Tell(), Buffers.Rest, Buffers.Chunk, {Decoder[0], Decoder[1]}}; }

void RestoreMark(const TImaMark& Mark)
{
    FillFile->Seek(Mark.Offset);
    Buffers.Rest = Mark.Rest;
    Buffers.Chunk = Mark.Chunk;
    Decoder[0] = Mark.Decoder[0];
    Decoder[1] = Mark.Decoder[1];
}

// Whether marks can be kept for calls asked for Asked bytes; those kept for another
// size are dropped.
bool MarksFor(std::int32_t Asked)
{
    if (Asked <= 0)
        return false;
    if (Asked != MarksAsked) {
        ImaMarks.clear();
        MarksAsked = Asked;
    }
    return true;
}

// After a call of the pass that was asked for Asked bytes.
void PassGoesOn(std::uint8_t Result, std::int32_t Asked)
{
    PassWhole = PassWhole && Result == frMore && Asked > 0;
    ++PassCall;
}

std::uint8_t FillIma(void* Buffer, std::int32_t& Len)
{
    const std::int32_t Asked = Len;
    // The mark of this call, when the index has come this far and has room: a fill
    // allocates nothing.
    {
        const std::lock_guard Guard(MarksLock);
        if (PassWhole && MarksFor(Asked) && std::cmp_equal(PassCall, ImaMarks.size())
            && ImaMarks.size() < ImaMarks.capacity())
            ImaMarks.push_back(CurrentMark());
    }
    const TImaPiece Piece = DecodeIma(Buffer);
    const std::int32_t Returned = ReturnedOf(Piece, Asked);
    // Chunks may declare more output than their codes gave (a chunk cut short by the
    // end of the file, a size that does not match). The gap is played as silence, not
    // as whatever the buffer held from an earlier fill.
    if (Returned > Piece.Written)
        std::memset(static_cast<std::uint8_t*>(Buffer) + Piece.Written, 0,
                    static_cast<std::size_t>(Returned - Piece.Written));
    Len = Returned;
    const std::uint8_t Result = Piece.Total == Asked ? frMore : frEnd;
    PassGoesOn(Result, Asked);
    return Result;
}

// One call's output gathered in Staging: its first Written bytes are samples, the
// rest up to Returned silence; Result is what the call returns.
struct TStaged {
    std::int32_t Written = 0;
    std::int32_t Returned = 0;
    std::uint8_t Result = frEnd;
};

// Makes the output of the next call in Staging, as a call offered Asked bytes would.
TStaged StageNext(std::int32_t Asked)
{
    if (FillFormat.Codec == TAudCodec::WestwoodAdpcm) {
        const auto Room = static_cast<std::size_t>(std::clamp(Asked, 0, MaxFillBytes) / 2);
        const auto Written = static_cast<std::int32_t>(2 * Westwood.Read(*FillFile, Staging, Room));
        return {Written, Written, Written == Asked ? frMore : frEnd};
    }
    const TImaPiece Piece = DecodeIma(Staging);
    const std::int32_t Returned = ReturnedOf(Piece, Asked);
    return {std::min(Piece.Written, Returned), Returned, Piece.Total == Asked ? frMore : frEnd};
}

// Copies the staged output from byte Skip on to the start of Buffer.
void CopyStaged(void* Buffer, const TStaged& Staged, std::int32_t Skip)
{
    auto* Out = static_cast<std::uint8_t*>(Buffer);
    const std::int32_t Samples = std::max(Staged.Written - Skip, 0);
    if (Samples > 0)
        std::memcpy(Out, Staging + Skip, static_cast<std::size_t>(Samples));
    std::memset(Out + Samples, 0, static_cast<std::size_t>(Staged.Returned - Skip - Samples));
}

std::uint8_t FillWestwood(void* Buffer, std::int32_t& Len)
{
    const TStaged Staged = StageNext(Len);
    CopyStaged(Buffer, Staged, 0);
    Len = Staged.Returned;
    return Staged.Result;
}

// The first call of a pass that begins Start bytes into the output: the calls before
// the one Start falls in are made and dropped, and that one's output is handed on from
// Start. Len becomes the bytes from Start on.
std::uint8_t FillFrom(void* Buffer, std::int32_t& Len, std::int32_t Start)
{
    const std::int32_t Asked = Len;
    std::int64_t Before = 0; // output of the calls dropped so far
    for (;;) {
        const TStaged Staged = StageNext(Asked);
        if (Before + Staged.Returned > Start) {
            const auto Skip = static_cast<std::int32_t>(Start - Before);
            CopyStaged(Buffer, Staged, Skip);
            Len = Staged.Returned - Skip;
            return Staged.Result;
        }
        Before += Staged.Returned;
        // The output ends before the start (a call that gives nothing would never get
        // there either).
        if (Staged.Result != frMore || Staged.Returned == 0) {
            Len = 0;
            return frEnd;
        }
    }
}

// Marks the chunks of File from the last of Marks on until one begins after Sample or
// the data ends (Ended), reading through Scratch (MaxFillBytes). The headers are read and
// the packed bytes passed over as the reader takes them, so the data ends where it would
// end for the reader: at a partial header, or after a chunk whose packed bytes are not all
// there.
void MarkChunks(TAudFile& File, std::vector<TWestwoodMark>& Marks, bool& Ended, std::int64_t Sample,
                std::uint8_t* Scratch)
{
    if (Marks.empty())
        Marks.push_back({});
    if (Ended || Marks.back().Sample > Sample)
        return;
    File.Seek(Marks.back().Offset);
    while (Marks.back().Sample <= Sample) {
        std::array<std::uint8_t, ChunkHeaderSize> HeaderBytes{};
        if (File.Read(HeaderBytes.data(), HeaderBytes.size()) < HeaderBytes.size()) {
            Ended = true;
            return;
        }
        const ChunkHeader Chunk = ChunkHeaderFromBytes(HeaderBytes);
        std::size_t Present = 0;
        for (std::size_t Piece = 1; Piece > 0 && Present < Chunk.PackedSize; Present += Piece)
            Piece = File.Read(Scratch, std::min<std::size_t>(Chunk.PackedSize - Present, MaxFillBytes));
        const TWestwoodMark& Last = Marks.back();
        Marks.push_back({Last.Offset + ChunkHeaderSize + Chunk.PackedSize,
                         Last.Sample + static_cast<std::int64_t>(Chunk.UnpackedSize)});
        if (Present < Chunk.PackedSize) {
            Ended = true;
            return;
        }
    }
}

// The first call of a Westwood ADPCM pass that begins Start bytes into the output: from
// the chunk Start falls in, its samples before Start decoded and dropped, then a call
// as any other.
std::uint8_t FillWestwoodFrom(void* Buffer, std::int32_t& Len, std::int32_t Start)
{
    // A call asked for an odd number of bytes, or for more than one call writes, ends the
    // pass: the output is that one call's, which the plain way makes.
    if (Len <= 0 || Len % 2 != 0 || Len > MaxFillBytes)
        return FillFrom(Buffer, Len, Start);
    const std::int64_t Sample = Start / 2;
    TWestwoodMark Chunk;
    {
        const std::lock_guard Guard(MarksLock);
        MarkChunks(*FillFile, WestwoodMarks, WestwoodMarksEnd, Sample, Staging);
        const auto After
            = std::upper_bound(WestwoodMarks.begin(), WestwoodMarks.end(), Sample,
                               [](std::int64_t Value, const TWestwoodMark& Mark) { return Value < Mark.Sample; });
        if (After == WestwoodMarks.end()) {
            // Only the end of the data lies at or before Start.
            Len = 0;
            return frEnd;
        }
        Chunk = *std::prev(After);
    }
    FillFile->Seek(Chunk.Offset);
    Westwood.Restart();
    for (std::int64_t Drop = Sample - Chunk.Sample; Drop > 0;) {
        const std::size_t Dropped = Westwood.Read(
            *FillFile, Staging, static_cast<std::size_t>(std::min<std::int64_t>(Drop, MaxFillBytes / 2)));
        if (Dropped == 0)
            break;
        Drop -= static_cast<std::int64_t>(Dropped);
    }
    return FillWestwood(Buffer, Len);
}

// The first call of an IMA ADPCM pass that begins Start bytes into the output: from the
// mark of the call Start falls in, made first from the last mark before it where it is
// missing.
std::uint8_t FillImaFrom(void* Buffer, std::int32_t& Len, std::int32_t Start)
{
    const std::int32_t Asked = Len;
    std::int64_t Call = 0;
    TImaMark From;
    {
        const std::lock_guard Guard(MarksLock);
        if (!MarksFor(Asked))
            return FillFrom(Buffer, Len, Start);
        if (ImaMarks.empty())
            ImaMarks.push_back(CurrentMark()); // the restart has just set the first call's state
        Call = std::min<std::int64_t>(Start / Asked, static_cast<std::int64_t>(ImaMarks.size()) - 1);
        From = ImaMarks[static_cast<std::size_t>(Call)];
    }
    RestoreMark(From);
    for (;;) {
        const TStaged Staged = StageNext(Asked);
        const std::int64_t Before = Call * Asked;
        ++Call;
        PassCall = Call;
        PassWhole = Staged.Result == frMore;
        if (Before + Staged.Returned > Start) {
            const auto Skip = static_cast<std::int32_t>(Start - Before);
            CopyStaged(Buffer, Staged, Skip);
            Len = Staged.Returned - Skip;
            return Staged.Result;
        }
        if (Staged.Result != frMore) {
            // The pass ends before the start.
            Len = 0;
            return frEnd;
        }
        const TImaMark Next = CurrentMark();
        const std::lock_guard Guard(MarksLock);
        if (MarksAsked == Asked && std::cmp_equal(Call, ImaMarks.size()))
            ImaMarks.push_back(Next);
    }
}

// Marks a file's IMA ADPCM calls from the first on, on a thread of its own, as a pass
// asked for OutputBufferSize bytes a call would make them. It reads the file through a
// handle of its own, and goes on from the fill's last mark when a start has marked
// further than it.
class TMarker {
public:
    TMarker() = default;
    TMarker(const TMarker&) = delete;
    TMarker& operator=(const TMarker&) = delete;
    ~TMarker() { Stop(); }

    void Start(const std::string& Path, const TAudFormat& Format)
    {
        Stop();
        FCancel = false;
        FRunning = true;
        FThread = std::thread([this, Path, Format] { Run(Path, Format); });
    }

    void Stop()
    {
        FCancel = true;
        if (FThread.joinable())
            FThread.join();
    }

    bool Running() const { return FRunning; }

private:
    void Run(const std::string& Path, const TAudFormat& Format) noexcept
    {
        // Marking gives way to everything else the program does.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
        if (Format.Codec == TAudCodec::WestwoodAdpcm)
            MarkChunksOf(Path);
        else
            Mark(Path, Format.Channels);
        FRunning = false;
    }

    // Marks every chunk of a Westwood ADPCM file, and hands the marks over at the end
    // unless a start has marked as far meanwhile.
    void MarkChunksOf(const std::string& Path) noexcept
    {
        try {
            TAudFile File;
            if (!File.Open(Path))
                return;
            const auto Scratch = std::make_unique<std::uint8_t[]>(MaxFillBytes);
            std::vector<TWestwoodMark> Marks;
            bool Ended = false;
            // A million samples at a time, so that a stop is noticed soon.
            while (!Ended && !FCancel)
                MarkChunks(File, Marks, Ended, (Marks.empty() ? 0 : Marks.back().Sample) + (1 << 20), Scratch.get());
            const std::lock_guard Guard(MarksLock);
            if (Ended && !FCancel && !WestwoodMarksEnd) {
                WestwoodMarks = std::move(Marks);
                WestwoodMarksEnd = true;
            }
        } catch (...) {
            // A file that cannot be read, or no memory: the starts mark their own way.
        }
    }

    void Mark(const std::string& Path, int Channels) noexcept
    {
        try {
            TAudFile File;
            if (!File.Open(Path))
                return;
            const auto Chunks = std::make_unique<TChunkBuffers>();
            const auto Out = std::make_unique<std::uint8_t[]>(MaxFillBytes);
            TAdpcmState States[2];
            File.Seek(AudHeaderSize);
            constexpr std::int32_t Asked = OutputBufferSize;
            for (std::int64_t Call = 0; !FCancel; ++Call) {
                TImaMark Mine{File.Tell(), Chunks->Rest, Chunks->Chunk, {States[0], States[1]}};
                bool Ahead = false;
                {
                    const std::lock_guard Guard(MarksLock);
                    if (MarksAsked == 0)
                        MarksAsked = Asked;
                    if (MarksAsked != Asked)
                        return;
                    if (std::cmp_less(Call + 1, ImaMarks.size())) {
                        Call = static_cast<std::int64_t>(ImaMarks.size()) - 1;
                        Mine = ImaMarks.back();
                        Ahead = true;
                    } else if (std::cmp_equal(Call, ImaMarks.size())) {
                        ImaMarks.push_back(Mine);
                    }
                }
                if (Ahead) {
                    File.Seek(Mine.Offset);
                    Chunks->Rest = Mine.Rest;
                    Chunks->Chunk = Mine.Chunk;
                    States[0] = Mine.Decoder[0];
                    States[1] = Mine.Decoder[1];
                }
                if (DecodeImaFrom(File, *Chunks, States, Channels, Out.get()).Total != Asked)
                    return; // the last call of the pass
            }
        } catch (...) {
            // A file that cannot be read, or no memory: the starts mark their own way.
        }
    }

    std::thread FThread;
    std::atomic<bool> FCancel{false};
    std::atomic<bool> FRunning{false};
};

// After everything it uses, so that it is stopped before they are destroyed.
TMarker Marker;

// Forgets every mark, for another file or format.
void DropMarks()
{
    Marker.Stop();
    const std::lock_guard Guard(MarksLock);
    ImaMarks.clear();
    MarksAsked = 0;
    WestwoodMarks.clear();
    WestwoodMarksEnd = false;
}

// Reserves room for marks of the whole file set, as far as its size can be known.
void ReserveMarks()
{
    std::int64_t Size = 0;
    try {
        if (FillFile != nullptr && FillFile->IsOpen())
            Size = FillFile->Size();
    } catch (const EInOutError&) {
        // Without a size the marks grow only with the starts.
    }
    const std::int64_t Calls = std::clamp<std::int64_t>(Size / PackedBytesPerCall + 2, 2, MostMarksReserved);
    const std::lock_guard Guard(MarksLock);
    ImaMarks.reserve(static_cast<std::size_t>(Calls));
}

} // namespace

void AudFillSetFile(TAudFile* File)
{
    DropMarks();
    FillFile = File;
    ReserveMarks();
}

void AudFillSetFormat(const TAudFormat& Format)
{
    DropMarks();
    NextFormat = Format;
    ReserveMarks();
}

void AudFillMarkAhead()
{
    Marker.Stop();
    if (FillFile != nullptr && FillFile->IsOpen())
        Marker.Start(FillFile->Path(), NextFormat);
}

bool AudFillMarking() { return Marker.Running(); }

void AudFillSetStart(std::int32_t OutputByte) { PendingStart = std::max(OutputByte, 0); }

std::uint8_t AudFill(void* Buffer, std::int32_t& Len, bool Restart)
{
    if (FillFile == nullptr)
        throw EInOutError("Cannot read the sound file: no file is open.");
    if (Restart) {
        // The start is taken by this restart, whether it succeeds or not.
        std::int32_t Start = PendingStart.exchange(0);
        // Positioning comes first: when it fails, the decoder state stays as it was.
        FillFile->Seek(AudHeaderSize);
        Buffers.Rest = {}; // no part of a chunk is left over from the previous pass
        FillFormat = NextFormat;
        Decoder[0] = Decoder[1] = TAdpcmState{};
        Westwood.Restart();
        PassCall = 0;
        PassWhole = true;
        const std::int32_t Frame = 2 * std::max(FillFormat.Channels, 1);
        if (Start >= Frame) {
            Start = Start / Frame * Frame;
            return FillFormat.Codec == TAudCodec::WestwoodAdpcm ? FillWestwoodFrom(Buffer, Len, Start)
                                                                : FillImaFrom(Buffer, Len, Start);
        }
    }
    return FillFormat.Codec == TAudCodec::WestwoodAdpcm ? FillWestwood(Buffer, Len) : FillIma(Buffer, Len);
}
