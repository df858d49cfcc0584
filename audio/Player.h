#pragma once

#include "audio/WaveOut.h"
#include "stream/FillProc.h"
#include "stream/OutputFormat.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// The notification: bytes of the current pass played so far, and whether playback has
// ended by itself (true once per playback, raised when the player is already closed).
using TPlayerNotify = std::function<void(std::int32_t Position, bool Finished)>;

// Streaming player: keeps a ring of 2 to 8 buffers queued on the wave output device,
// refills each finished buffer through the fill procedure on the device's completion
// thread and reports progress and the end of playback through the notification.
//
// The ring's buffers are the size set, or a multiple of it when the device asks for more
// sound queued than that ring holds (waveOutQueueHint): each buffer then grows until the
// ring without one buffer holds what the device asks for. On the sound server that is two
// seconds of sound, so with 4 buffers those of 32768 bytes stay as they are up to 48,000
// bytes a second (24000 Hz mono) and grow with the byte rate above it (to 196608 bytes at
// 65535 Hz stereo). The fill procedure is still offered the size set: a grown buffer is
// filled by as many calls as it takes, one after the other, until one does not return
// frMore. The notifications still report bytes played, now once per grown buffer.
//
// Passes: Play(0) plays endlessly, one pass after the other with nothing between them at
// the device (the next pass's first buffer follows the last one's in the same stream);
// the position starts from 0 when a pass's last buffer has played. SetEndless ends or
// continues such a playback while it runs. A pass that gave no sound ends the playback,
// so an empty file never repeats on and on.
//
// The player marks the buffer that ends the playback (the frEnd of the last pass, frNone,
// a failed fill) with WHDR_LASTBUFFER, so the device plays it out to its end and reports
// it once the sink has played it.
//
// Threads. One owner's thread configures the player and calls Play, Pause, Resume and
// Stop; they are not to be called from two threads at once. The notification arrives
//   - with Finished false, on the device's completion thread after every finished buffer,
//     and when a fill returns frEnd: on the completion thread during a refill, but on the
//     caller's thread, inside Play, when the end of the data is met while Play primes
//     the ring;
//   - with Finished true, on the completion thread only, after the player has closed:
//     at the end of the playback, or when its device failed after Play (see Play).
// The owner's Stop waits for the completion thread, so the notification must never wait
// for the owner's thread (post to it instead).
//
// What the notification may call on its player: Active, Paused, TakeFillError and
// TakeDeviceError always; SetEndless;
// Pause and Resume while the notification runs on the completion thread; Play and Stop
// only from the finished notification (Finished true), where a Play starts the next
// playback from the completion thread. A progress notification must not stop or restart
// the player: the buffer it reports on is still in use when it returns. SetFormat,
// SetBufferCount, SetBufferSize and the destructor never run inside the notification.
class TPlayer {
public:
    // 16-bit mono at 22050 Hz, 4 buffers of 16384 bytes, no fill procedure. Opens nothing.
    TPlayer();
    // Stops as Stop does.
    virtual ~TPlayer();
    TPlayer(const TPlayer&) = delete;
    TPlayer& operator=(const TPlayer&) = delete;

    // Stop, then set the format, the fill procedure and the notification for the next Play.
    void SetFormat(std::uint8_t Bits, std::uint8_t Channels, std::int32_t Rate, TFillProc FillProc,
                   TPlayerNotify OnNotify);
    // Stop, then take Count (2 to 8) or Size (more than 1024 bytes) if valid; return the
    // value in force.
    std::int32_t SetBufferCount(std::int32_t Count);
    std::int32_t SetBufferSize(std::int32_t Size);

    // Stop, then take the name the sound server lists the next playbacks by (the file's
    // name; empty: the program's name).
    void SetStreamName(std::string Name);

    // Stops the current playback (as Stop), opens the device and primes the ring: the
    // fill procedure runs once per buffer on the caller's thread before Play returns, and
    // may notify there. Waits neither for the sound server nor for any sound to play:
    // the device connects on a thread of its own and plays the primed buffers once it is
    // ready. Loops is the number of passes (0: endless). False when the device fails at
    // once (a format it does not take, a server that refuses the connection) or cannot
    // prepare the buffers; TakeDeviceError then says why. A device that fails after Play
    // returned true (a server that never answers: after its 5 s timeout) ends the
    // playback as a finished one does: the finished notification comes once, on the
    // completion thread, with TakeDeviceError saying why (empty after a playback that
    // ended normally). Throws std::bad_alloc when the buffers cannot be had (nothing is
    // held then).
    bool Play(std::int32_t Loops);
    // While a playback runs: false makes the pass being filled now the last one (the
    // playback then ends after it, with the finished notification); true keeps passes
    // coming endlessly, unless the last buffer has been handed to the device already
    // (then the playback ends as planned). No effect when nothing plays. Waits only for a
    // completion being processed right now.
    void SetEndless(bool Endless);
    // Pause and restart the device. They wait only for a completion being processed right
    // now (a refill and its notifications) to finish; no effect when nothing plays.
    void Pause();
    void Resume();
    // Ends the playback: waits for a completion being processed right now (also one that
    // is ending the playback by itself, with its finished notification, and whatever that
    // notification started), then resets and closes the device, waiting for the
    // completion thread to hand back every buffer. When Stop returns, the stopped playback
    // raises nothing more. Raises no finished notification itself. No effect when closed.
    // A device still waiting for its sound server is closed at once, without waiting for it.
    void Stop();

    // Where in the current pass the sound is now, in bytes as the notifications count them:
    // the last reported position moved on by what the device has played since (its
    // waveOutGetPosition), so it runs between the reports. The passes follow each other
    // as the sound does: once the device has played past the end of a pass, the count is
    // in the next one, even before the notifications have said so. -1 when nothing plays.
    // The owner's thread only; waits, as Pause does, for a completion being processed.
    std::int32_t PositionNow();

    // The device is open and playing (also while paused or draining), and the device is
    // paused. Any thread; they do not block.
    bool Active() const { return FActive.load(); }
    bool Paused() const { return FPaused.load(); }

    // The text of the last error that ended a fill procedure with an exception, and
    // clears it; empty when there was none. Any thread; a short lock.
    std::string TakeFillError();
    // Why the last Play could not open the device, or why its device failed later (see
    // Play), in words (the sound server's own text where it gave one), and clears it;
    // empty when there was nothing to say. Any thread; a short lock.
    std::string TakeDeviceError();

private:
    friend class TPlayerProbe; // tests: a consistent view of the inner state

    static void WaveOutDone(HWAVEOUT Device, UINT Msg, DWORD_PTR Instance, DWORD_PTR Param1, DWORD_PTR Param2);

    bool OpenDevice();
    bool PrepareHeaders();
    void CloseDevice();
    std::int32_t RingBufferSize() const;
    void AllocBuffers(std::int32_t Size);
    void FreeBuffers();
    void FeedNext();
    bool FillBuffer(std::int32_t Index);
    std::uint8_t CallFillProc(std::int32_t Index, std::int32_t At, std::int32_t& Len, bool& Failed);
    bool PassDue(std::int32_t Len) const;
    void Completed(WAVEHDR* Header);
    void Failed(HWAVEOUT Device);
    bool StopPlayback();
    void Notify(std::int32_t Position, bool Finished);
    void KeepFillError(std::string Text);
    void KeepDeviceError(std::string Text);

    // FIdle as a token: waiting for it, taking it, giving it back.
    void WaitIdle();
    void AcquireIdle();
    void ReleaseIdle();
    template <typename TAction>
    void IfActiveHoldingIdle(TAction Action);

    std::array<std::unique_ptr<WAVEHDR>, 8> FHeaders;
    std::array<std::unique_ptr<std::uint8_t[]>, 8> FData;
    std::unique_ptr<WAVEFORMATEX> FFormat;
    std::int32_t FFillIndex = 0;
    std::int32_t FPending = 0;
    std::int32_t FQueued = 0;
    std::int32_t FDone = 0;
    HWAVEOUT FWaveOut = nullptr;
    std::int32_t FLoops = 1;
    std::int32_t FLoopIndex = 0;
    std::int32_t FBufferCount = OutputBufferCount;
    std::int32_t FBufferSize = 0;
    std::int32_t FPlaySize = 0;    // the size of the ring's buffers in this playback
    std::int64_t FPassBytes = 0;   // bytes the fills of the current pass have given
    std::atomic<bool> FActive{false};
    std::atomic<bool> FPaused{false};
    bool FFeeding = false;
    bool FPriming = false;            // Play is filling the ring, holding FIdle
    bool FPrimingWriteFailed = false; // and a write failed: Play stops once it lets go
    std::atomic<bool> FIdle{true};
    TFillProc FFillProc = nullptr;
    std::string FStreamName;
    TPlayerNotify FOnNotify;
    bool FRestart = false;
    std::int32_t FPosition = 0;
    // The stream as the device counts it (waveOutGetPosition): bytes written since Play,
    // the offset of the end of each buffer's last write, and of the last reported one.
    std::uint64_t FWritten = 0;
    std::array<std::uint64_t, 8> FEndAt{};
    std::uint64_t FReportedEnd = 0;

    std::mutex FFillErrorLock;
    std::string FFillError;
    std::string FDeviceError;
};
