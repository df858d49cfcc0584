// TPlayer: a ring of buffers on the wave output device, refilled from the completion thread.
//
// Two threads meet here. The owner's thread (the window's) configures the player and calls
// Play, Pause, Resume and Stop. The device layer's completion thread calls WaveOutDone for
// every finished buffer; there the player advances the position, raises its notifications
// and refills the buffer that has just finished. The fill procedure runs on the owner's
// thread only while Play primes the ring, and on the completion thread otherwise.
//
// The handshake rests on two atomic flags:
//   FActive  the playback is on. Whoever clears it first (exchange) owns the stop: the
//            owner's Stop, or the completion thread when the final buffer has finished.
//   FIdle    false while someone works on the ring: a completion being processed (from its
//            position update through refill and notifications), a Pause or Resume, or a
//            test probe. It is taken by compare-and-exchange, so these never overlap, and
//            waited for with std::atomic::wait.
// A completion takes FIdle first and only then looks at FActive. Stop clears FActive
// first and only then waits for FIdle. With sequentially consistent atomics one of them
// sees the other: either the completion sees the stop and only advances the position, or
// Stop waits until the refill has written its buffer and let go. Stop therefore never
// resets the device or frees a buffer under a refill's feet, and once FActive is clear no
// refill writes.
//
// A stop that runs on the completion thread itself (the final buffer, a failed write, or
// a handler of the finished notification) must not wait for FIdle, which it holds: a
// thread-local mark says "this thread is inside this player's completion", and then the
// waits are skipped and the device reports the buffers of its reset inline, nested inside
// the current callback (those only advance the position). A Play from the finished
// notification opens a new device from there; its completions wait on the completion
// thread until the current one returns.
//
// Play primes the ring holding FIdle, with the device paused, and restarts it when all
// buffers are written, so no completion can run while the owner's thread is still
// filling: the priming and the refills never run at the same time. A write that fails
// while priming stops the playback only once the token is given back.
//
// The device does not wait for its sound server at the open. One that cannot be made
// ready after all reports WOM_FAILED on the completion thread; the player then ends the
// playback as a final buffer does, keeps the device's reason for TakeDeviceError and
// raises the finished notification, if it wins the stop.
//
// When the owner stops while the completion thread is finishing the playback by itself,
// the owner's Stop finds FActive already clear and waits for FIdle, that is for that stop
// and its finished notification to be over, before it returns. The stop that wins raises
// the finished notification; a lost race raises none.

#include "audio/Player.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

namespace {

// The player whose completion this thread is processing right now, if any.
thread_local const TPlayer* InsideCompletion = nullptr;

constexpr UINT HeaderSize = sizeof(WAVEHDR);

// A written header's dwUser says whether the buffer ends a pass: its completion starts
// the position from 0 again.
bool EndsPass(const WAVEHDR* Header) { return Header->dwUser == 1; }
void SetEndsPass(WAVEHDR* Header, bool Ends) { Header->dwUser = Ends ? 1 : 0; }

} // namespace

TPlayer::TPlayer()
    : FFormat(std::make_unique<WAVEFORMATEX>())
{
    FFormat->wBitsPerSample = OutputBits;
    FFormat->cbSize = 0;
    FFormat->wFormatTag = WAVE_FORMAT_PCM;
    FFormat->nChannels = OutputChannels;
    FFormat->nSamplesPerSec = OutputRate;
    FFormat->nBlockAlign = static_cast<WORD>(OutputBlockAlign);
    FFormat->nAvgBytesPerSec = OutputBytesPerSecond;
    // 8192 sample frames until the owner sets a size.
    FBufferSize = FFormat->nBlockAlign << 13;
}

TPlayer::~TPlayer()
{
    Stop();
    FFormat.reset();
    FFillProc = nullptr;
    FOnNotify = nullptr;
}

void TPlayer::SetFormat(std::uint8_t Bits, std::uint8_t Channels, std::int32_t Rate, TFillProc FillProc,
                        TPlayerNotify OnNotify)
{
    Stop();
    FFormat->wBitsPerSample = Bits;
    FFormat->cbSize = 0;
    FFormat->wFormatTag = WAVE_FORMAT_PCM;
    FFormat->nChannels = Channels;
    FFormat->nSamplesPerSec = static_cast<DWORD>(Rate);
    FFormat->nBlockAlign = static_cast<WORD>((Bits / 8) * Channels);
    FFormat->nAvgBytesPerSec = static_cast<DWORD>(FFormat->nBlockAlign) * FFormat->nSamplesPerSec;
    FFillProc = FillProc;
    FOnNotify = std::move(OnNotify);
}

std::int32_t TPlayer::SetBufferCount(std::int32_t Count)
{
    Stop();
    if (Count >= 2 && Count <= 8)
        FBufferCount = Count;
    return FBufferCount;
}

void TPlayer::SetStreamName(std::string Name)
{
    Stop();
    FStreamName = std::move(Name);
}

std::int32_t TPlayer::SetBufferSize(std::int32_t Size)
{
    Stop();
    if (Size > 1024)
        FBufferSize = Size;
    return FBufferSize;
}

// Runs Action on the open device with the idle token held, so that it cannot overlap a
// completion that may be ending the playback and closing the device. Inside this
// player's own completion the token is held already.
template <typename TAction>
void TPlayer::IfActiveHoldingIdle(TAction Action)
{
    const bool Inside = InsideCompletion == this;
    if (!Inside)
        AcquireIdle();
    if (FActive.load())
        Action();
    if (!Inside)
        ReleaseIdle();
}

bool TPlayer::Play(std::int32_t Loops)
{
    Stop();
    FLoopIndex = 0;
    FLoops = Loops;
    if (!OpenDevice())
        return false;
    try {
        AllocBuffers(RingBufferSize());
    } catch (...) {
        CloseDevice();
        throw;
    }
    if (!PrepareHeaders()) {
        CloseDevice();
        FreeBuffers();
        return false;
    }
    FActive = true;
    FFeeding = true;
    FRestart = true;
    FPassBytes = 0;
    FPosition = 0;
    FWritten = 0;
    FReportedEnd = 0;
    FEndAt.fill(0);
    // Nothing finishes while the ring is being primed, and a failure the device reports
    // meanwhile waits for the token. Once restarted, buffers may finish and the playback
    // may end and close the device on the completion thread before the restart returns.
    // A Play from the finished notification holds the token already.
    const bool Inside = InsideCompletion == this;
    if (!Inside)
        AcquireIdle();
    FPriming = true;
    FPrimingWriteFailed = false;
    waveOutPause(FWaveOut);
    for (std::int32_t Index = 0; Index < FBufferCount; ++Index)
        FeedNext();
    FPriming = false;
    if (!FPrimingWriteFailed)
        waveOutRestart(FWaveOut);
    if (!Inside)
        ReleaseIdle();
    if (FPrimingWriteFailed)
        StopPlayback();
    return true;
}

void TPlayer::SetEndless(bool Endless)
{
    IfActiveHoldingIdle([this, Endless] {
        if (Endless)
            FLoops = 0;
        else
            FLoops = FLoopIndex < std::numeric_limits<std::int32_t>::max() ? FLoopIndex + 1 : FLoopIndex;
    });
}

void TPlayer::Pause()
{
    IfActiveHoldingIdle([this] {
        waveOutPause(FWaveOut);
        FPaused = true;
    });
}

void TPlayer::Resume()
{
    IfActiveHoldingIdle([this] {
        waveOutRestart(FWaveOut);
        FPaused = false;
    });
}

// The last reported position moved on by what the device's clock has played since the
// reported buffer's end. The clock may pass the end of a pass whose buffer has not been
// reported yet: then the sound is already in the next pass, counted from its start.
std::int32_t TPlayer::PositionNow()
{
    std::int32_t Now = -1;
    IfActiveHoldingIdle([this, &Now] {
        Now = FPosition;
        std::uint64_t Played = 0;
        if (waveOutGetPosition(FWaveOut, &Played) != MMSYSERR_NOERROR)
            return;
        Played = std::min(Played, FWritten);
        if (Played <= FReportedEnd)
            return;
        std::uint64_t From = FReportedEnd;
        std::uint32_t Base = static_cast<std::uint32_t>(FPosition);
        for (std::int32_t Index = 0; Index < FBufferCount; ++Index) {
            const std::uint64_t End = FEndAt[Index];
            if (End > From && End < Played && EndsPass(FHeaders[Index].get())) {
                From = End;
                Base = 0;
            }
        }
        Now = static_cast<std::int32_t>(Base + static_cast<std::uint32_t>(Played - From));
    });
    return Now;
}

void TPlayer::Stop() { StopPlayback(); }

// Returns whether this call stopped the playback (false: it was not on, or another stop
// has it).
bool TPlayer::StopPlayback()
{
    const bool Inside = InsideCompletion == this;
    while (!FActive.exchange(false)) {
        if (Inside)
            return false;
        // The completion thread may be stopping the playback right now: wait until it is
        // done, and stop what a handler of its finished notification may have started.
        WaitIdle();
        if (!FActive.load())
            return false;
    }
    if (!Inside)
        WaitIdle();
    waveOutReset(FWaveOut);
    FFeeding = false;
    FPaused = false;
    CloseDevice();
    if (!Inside)
        WaitIdle();
    FreeBuffers();
    return true;
}

std::string TPlayer::TakeFillError()
{
    std::lock_guard Lock(FFillErrorLock);
    return std::exchange(FFillError, std::string());
}

void TPlayer::KeepFillError(std::string Text)
{
    std::lock_guard Lock(FFillErrorLock);
    FFillError = std::move(Text);
}

std::string TPlayer::TakeDeviceError()
{
    std::lock_guard Lock(FFillErrorLock);
    return std::exchange(FDeviceError, std::string());
}

void TPlayer::KeepDeviceError(std::string Text)
{
    std::lock_guard Lock(FFillErrorLock);
    FDeviceError = std::move(Text);
}

// Opens the device; on failure keeps the device's reason and holds nothing.
bool TPlayer::OpenDevice()
{
    FFillIndex = 0;
    FQueued = 0;
    FPending = 0;
    FDone = 0;
    FActive = false;
    FPaused = false;
    if (waveOutOpenNamed(&FWaveOut, WAVE_MAPPER, FFormat.get(), reinterpret_cast<DWORD_PTR>(&TPlayer::WaveOutDone),
                         reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION | WAVE_ALLOWSYNC, FStreamName.c_str())
        != MMSYSERR_NOERROR) {
        FWaveOut = nullptr;
        KeepDeviceError(waveOutOpenErrorText());
        return false;
    }
    KeepDeviceError({});
    return true;
}

bool TPlayer::PrepareHeaders()
{
    for (std::int32_t Index = 0; Index < FBufferCount; ++Index)
        if (waveOutPrepareHeader(FWaveOut, FHeaders[Index].get(), HeaderSize) != MMSYSERR_NOERROR) {
            KeepDeviceError("the sound device could not take the player's buffers");
            return false;
        }
    return true;
}

// The set size, or a multiple of it when the open device asks for more sound queued than
// the ring would hold without the buffer being refilled. A device's wish beyond 64 MiB a
// buffer is not followed.
std::int32_t TPlayer::RingBufferSize() const
{
    const std::int64_t Hint = std::min<std::int64_t>(waveOutQueueHint(FWaveOut), std::int64_t{64} << 20);
    const std::int64_t Needed = (Hint + FBufferCount - 2) / (FBufferCount - 1);
    const std::int64_t Pieces = std::max<std::int64_t>(1, (Needed + FBufferSize - 1) / FBufferSize);
    return static_cast<std::int32_t>(Pieces * FBufferSize);
}

void TPlayer::CloseDevice()
{
    FActive = false;
    FPaused = false;
    FFeeding = false;
    for (std::int32_t Index = 0; Index < FBufferCount; ++Index)
        waveOutUnprepareHeader(FWaveOut, FHeaders[Index].get(), HeaderSize);
    waveOutClose(FWaveOut);
    FWaveOut = nullptr;
}

void TPlayer::AllocBuffers(std::int32_t Size)
{
    FPlaySize = Size;
    try {
        for (std::int32_t Index = 0; Index < FBufferCount; ++Index) {
            // Cleared, so a buffer that no fill wrote plays silence.
            FData[Index] = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(Size));
            FHeaders[Index] = std::make_unique<WAVEHDR>();
            FHeaders[Index]->lpData = reinterpret_cast<char*>(FData[Index].get());
            FHeaders[Index]->dwBufferLength = static_cast<DWORD>(Size);
        }
    } catch (...) {
        FreeBuffers(); // out of memory: hold nothing, and let the caller know
        throw;
    }
}

void TPlayer::FreeBuffers()
{
    for (std::size_t Index = 0; Index < FHeaders.size(); ++Index) {
        FData[Index].reset();
        if (FHeaders[Index]) {
            FHeaders[Index]->lpData = nullptr;
            FHeaders[Index]->dwBufferLength = 0;
            FHeaders[Index].reset();
        }
    }
}

void TPlayer::FeedNext()
{
    if (!FFeeding)
        return;
    FFeeding = FillBuffer(FFillIndex);
    if (!FActive.load())
        FFeeding = false; // a stop began during the fill
    WAVEHDR* Header = FHeaders[FFillIndex].get();
    // The buffer after which nothing is fed ends the playback: the device plays it out.
    Header->dwFlags = FFeeding ? WHDR_PREPARED : WHDR_PREPARED | WHDR_LASTBUFFER;
    if (!FActive.load())
        return;
    const DWORD Length = Header->dwBufferLength;
    if (waveOutWrite(FWaveOut, Header, HeaderSize) != MMSYSERR_NOERROR) {
        FFeeding = false;
        if (FPriming)
            FPrimingWriteFailed = true; // Play stops once it has let go of the token
        else
            StopPlayback();
        return;
    }
    FWritten += Length;
    FEndAt[FFillIndex] = FWritten;
    FFillIndex = (FFillIndex + 1) % FBufferCount;
}

// Runs the fill procedure into buffer Index from byte At on; Len comes in as the size
// offered and goes out as the bytes to play, within that size. An exception is kept as
// the fill error and makes Failed true.
std::uint8_t TPlayer::CallFillProc(std::int32_t Index, std::int32_t At, std::int32_t& Len, bool& Failed)
{
    const std::int32_t Size = Len;
    std::uint8_t Result = frNone;
    Failed = false;
    try {
        Result = FFillProc(FData[Index].get() + At, Len, FRestart);
    } catch (const std::exception& Error) {
        Failed = true;
        KeepFillError(Error.what());
    } catch (...) {
        Failed = true;
        KeepFillError("Unknown error while reading the sound data");
    }
    FRestart = false;
    // The device never plays beyond the buffer, whatever the procedure claims.
    Len = std::clamp(Len, 0, Size);
    return Result;
}

// After a pass's last buffer of Len bytes: whether another pass follows. Not after the
// last of the passes asked for, nor after a pass that gave no sound at all.
bool TPlayer::PassDue(std::int32_t Len) const
{
    if (FPassBytes + Len == 0)
        return false;
    return FLoops == 0 || std::int64_t{FLoopIndex} < std::int64_t{FLoops} - 1;
}

// Fills buffer Index and sets its header for the write: its length and whether it ends a
// pass. A buffer grown beyond the set size is filled by several calls of the fill
// procedure, each offered the set size as ever, one after the other into the buffer,
// until one does not return frMore with all it was offered. Returns whether feeding goes on after the buffer;
// counts the buffers that keep it going.
bool TPlayer::FillBuffer(std::int32_t Index)
{
    WAVEHDR* Header = FHeaders[Index].get();
    bool Feeding = false;
    std::int32_t Len = 0;
    SetEndsPass(Header, false);
    if (FFillProc != nullptr) {
        bool More = true;
        while (More && Len < FPlaySize) {
            const std::int32_t Offered = std::min(FBufferSize, FPlaySize - Len);
            std::int32_t Piece = Offered;
            bool Failed = false;
            const std::uint8_t Result = CallFillProc(Index, Len, Piece, Failed);
            More = false;
            if (Failed || Result == frNone) {
                // Ends feeding: what earlier calls gave plays, and this buffer's
                // completion ends the playback.
                Feeding = false;
            } else if (Result == frMore) {
                // A call that filled less than it was offered ends the buffer there: the
                // next call is always offered the size set.
                Len += Piece;
                FPassBytes += Piece;
                Feeding = true;
                More = Piece == Offered;
            } else if (Result == frEnd) {
                Notify(FPosition, false);
                SetEndsPass(Header, true);
                Feeding = PassDue(Piece);
                Len += Piece;
                FPassBytes = 0;
                if (Feeding) {
                    FRestart = true;
                    if (FLoopIndex < std::numeric_limits<std::int32_t>::max())
                        ++FLoopIndex;
                }
            } else {
                // Any other result: the bytes play, and feeding ends.
                Len += Piece;
                Feeding = false;
            }
        }
    } else {
        Len = FPlaySize;
    }
    Header->dwBufferLength = static_cast<DWORD>(Len);
    if (Feeding)
        ++FQueued;
    FPending = FQueued - FDone;
    return Feeding;
}

void TPlayer::WaveOutDone(HWAVEOUT Device, UINT Msg, DWORD_PTR Instance, DWORD_PTR Param1, DWORD_PTR)
{
    if (Msg == WOM_DONE)
        reinterpret_cast<TPlayer*>(Instance)->Completed(reinterpret_cast<WAVEHDR*>(Param1));
    else if (Msg == WOM_FAILED)
        reinterpret_cast<TPlayer*>(Instance)->Failed(Device);
}

// The device of this playback could not be made ready after Play returned: the playback
// ends here, the device's reason is kept for TakeDeviceError, and the finished
// notification tells the owner, once, unless the owner's stop came first.
void TPlayer::Failed(HWAVEOUT Device)
{
    if (InsideCompletion == this)
        return; // delivered by the reset of a stop this completion is running
    AcquireIdle();
    if (!FActive.load() || Device != FWaveOut) {
        ReleaseIdle(); // a playback already stopped
        return;
    }
    std::string Reason = waveOutErrorText(Device);
    if (Reason.empty())
        Reason = "the sound device could not be opened";
    // The position heard: the stop's reset hands back the buffers that never played.
    const std::int32_t Heard = FPosition;
    const TPlayer* Outer = std::exchange(InsideCompletion, this);
    if (StopPlayback()) {
        KeepDeviceError(std::move(Reason));
        Notify(Heard, true);
    }
    InsideCompletion = Outer;
    ReleaseIdle();
}

void TPlayer::Completed(WAVEHDR* Header)
{
    // Counted in unsigned arithmetic: an endless stream wraps instead of overflowing.
    const auto Advance = [this, Header] {
        FPosition = static_cast<std::int32_t>(static_cast<std::uint32_t>(FPosition) + Header->dwBufferLength);
        for (std::int32_t Index = 0; Index < FBufferCount; ++Index)
            if (FHeaders[Index].get() == Header)
                FReportedEnd = std::max(FReportedEnd, FEndAt[Index]);
    };
    if (InsideCompletion == this) {
        Advance(); // returned by the reset of a stop this completion is running
        return;
    }
    AcquireIdle();
    Advance();
    if (!FActive.load()) {
        ReleaseIdle();
        return;
    }
    const TPlayer* Outer = std::exchange(InsideCompletion, this);
    Notify(FPosition, false);
    if (FPending <= 0) {
        // The final buffer: stop, then tell the owner, who may start again from here.
        if (StopPlayback())
            Notify(FPosition, true);
    } else {
        if (EndsPass(Header))
            FPosition = 0;
        ++FDone;
        FPending = FQueued - FDone;
        if (!FActive.load())
            FFeeding = false;
        FeedNext();
    }
    InsideCompletion = Outer;
    ReleaseIdle();
}

void TPlayer::Notify(std::int32_t Position, bool Finished)
{
    if (FOnNotify)
        FOnNotify(Position, Finished);
}

void TPlayer::WaitIdle()
{
    while (!FIdle.load())
        FIdle.wait(false);
}

void TPlayer::AcquireIdle()
{
    bool Expected = true;
    while (!FIdle.compare_exchange_weak(Expected, false)) {
        FIdle.wait(false);
        Expected = true;
    }
}

void TPlayer::ReleaseIdle()
{
    FIdle.store(true);
    FIdle.notify_all();
}
