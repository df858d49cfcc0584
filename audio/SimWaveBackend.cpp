/*
 * Simulates wave output without sound hardware, so that a test decides when a written buffer
 * counts as played. The backend and its devices share one TState under a single lock. A write
 * either posts its header to the completion thread at once or appends it to the device's queue,
 * from which the pacer thread, a test's call, a restart, a mode switch or a reset takes it later.
 * Completions are posted while the lock is held, which keeps them in queue order, but waiting for
 * their delivery happens after the lock is dropped.
 */
#include "audio/SimWaveBackend.h"

#include "audio/CompletionThread.h"
#include "audio/HeaderQueue.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace {
using TClock = std::chrono::steady_clock;

enum class TSimMode {
    Immediate,
    Paced,
    Manual
};

class TSimDevice;
} // namespace

// Lock order: FLock before the completion thread's own lock. Nothing waits for the
// completion thread while holding FLock, because callbacks call back into the devices.
// Devices notify Changed while still holding the lock: once it is released a callback may
// close and destroy the device.
struct TSimWaveBackend::TState {
    std::mutex Lock;
    std::condition_variable Changed; // queue sizes or the pacing changed
    TSimMode Mode = TSimMode::Immediate;
    std::uint32_t Pace = 44100;
    bool FailOpen = false;
    DWORD QueueHint = 0;
    // Both countdowns hold how many more calls succeed before one fails; a negative value means
    // that no failure is armed.
    int FailPrepareIn = -1;
    int FailWriteIn = -1;
    bool Recording = false;
    int OpensEver = 0;         // numbers the devices in the record of writes
    WAVEFORMATEX LastFormat{}; // the format of the last successful open
    std::vector<TWrite> Writes;
    std::string LastStreamName;
    TCounts Counts;
    // These are plain pointers: a device enters in OpenNamed and takes itself out in Close, both
    // under Lock, so whoever walks the list must hold Lock throughout.
    std::vector<TSimDevice*> Devices; // open devices, oldest first
    bool Quit = false;
    TCompletionThread Completion;
    std::thread Pacer;

    void RunPacer();
    int QueuedLocked() const;
};

namespace {

// One open device: a queue of written headers, a due time for the header at its head, and the byte
// counts behind PlayedBytes. The TWaveDevice overrides that touch shared state take S->Lock
// themselves; the other methods expect the caller to hold it already, and the mutex is not
// recursive, so they must not call those overrides. The shared pointer to the state lets a device
// outlive the backend object.
class TSimDevice final : public TWaveDevice {
public:
    TSimDevice(std::shared_ptr<TSimWaveBackend::TState> State, const WAVEFORMATEX& Format, TWaveOutProc Callback,
               DWORD_PTR Instance, int Number)
        : S(std::move(State))
        , FBytesPerSecond(Format.nAvgBytesPerSec)
        , FNumber(Number)
        , FQueueHint(S->QueueHint)
    {
        Target.Callback = Callback;
        Target.Device = this;
        Target.Instance = Instance;
    }

    // Messages are posted with this address, so the device must stay in place until WOM_CLOSE has
    // been delivered, which Close waits for.
    TCompletionThread::TTarget Target;

    DWORD QueueHint() override { return FQueueHint; }

    std::string ErrorText() override
    {
        std::lock_guard Lock(S->Lock);
        return FError;
    }

    // With S->Lock held. As a device whose sound server never answered: WOM_FAILED once,
    // and nothing finishes from then on but by a reset.
    bool FailLocked(std::string Reason)
    {
        if (!FError.empty())
            return false;
        // An empty FError means that the device works, so a failure without a reason needs a
        // substitute text to be noticed at all.
        FError = Reason.empty() ? std::string("the simulated device failed") : std::move(Reason);
        S->Completion.Post(&Target, WOM_FAILED);
        return true;
    }

    MMRESULT Prepare(WAVEHDR*) override
    {
        std::lock_guard Lock(S->Lock);
        // With FailPrepareIn at 2, two calls succeed while it drops to 1 and 0; the third finds 0,
        // fails and leaves -1, which disarms it. A failed call is not counted.
        if (S->FailPrepareIn >= 0 && S->FailPrepareIn-- == 0)
            return MMSYSERR_NOMEM;
        ++S->Counts.Prepares;
        return MMSYSERR_NOERROR;
    }

    void Unprepare(WAVEHDR*) override
    {
        std::lock_guard Lock(S->Lock);
        ++S->Counts.Unprepares;
    }

    MMRESULT Write(WAVEHDR* Header) override
    {
        {
            std::lock_guard Lock(S->Lock);
            if (S->FailWriteIn >= 0 && S->FailWriteIn-- == 0)
                return MMSYSERR_ERROR;
            ++S->Counts.Writes;
            if (S->Recording) {
                // The bytes are copied before the header is posted or queued, since its owner may
                // refill the buffer as soon as the completion arrives.
                const auto* Bytes = reinterpret_cast<const std::uint8_t*>(Header->lpData);
                S->Writes.push_back(TSimWaveBackend::TWrite{
                    std::vector<std::uint8_t>(Bytes, Bytes + Header->dwBufferLength), Header->dwUser, FNumber,
                    (Header->dwFlags & WHDR_LASTBUFFER) != 0});
            }
            // The shortcut needs an empty queue, or this header would be reported ahead of older
            // ones. On a paused or failed device the header is queued even in Immediate mode.
            if (S->Mode == TSimMode::Immediate && !FPaused && FQueue.Empty() && FError.empty()) {
                FPlayed += Header->dwBufferLength;
                S->Completion.Post(&Target, WOM_DONE, Header);
            } else {
                // Only the head has a due time. A header queued behind others gets its own when
                // FinishHeadLocked moves it to the front.
                if (FQueue.Empty()) {
                    FHeadDue = TClock::now() + Duration(Header);
                    // Written while paused: the whole of it is left for the restart.
                    FRemaining = Duration(Header);
                }
                FQueue.Push(Header);
            }
            S->Changed.notify_all();
        }
        return MMSYSERR_NOERROR;
    }

    MMRESULT Pause() override
    {
        std::lock_guard Lock(S->Lock);
        ++S->Counts.Pauses;
        // A second Pause must not recompute the remainder, because FHeadDue stands still while
        // paused and the time left would shrink.
        if (!FPaused) {
            FPaused = true;
            FRemaining = std::max(TClock::duration::zero(), FHeadDue - TClock::now());
        }
        return MMSYSERR_NOERROR;
    }

    MMRESULT Restart() override
    {
        {
            std::lock_guard Lock(S->Lock);
            ++S->Counts.Restarts;
            if (FPaused) {
                FPaused = false;
                // The head resumes with what it had left: paused 30 ms into a 100 ms buffer, it is
                // due 70 ms after the restart, however long the pause was.
                FHeadDue = TClock::now() + FRemaining;
                if (S->Mode == TSimMode::Immediate && FError.empty())
                    FinishAllLocked();
            }
            S->Changed.notify_all();
        }
        return MMSYSERR_NOERROR;
    }

    MMRESULT Reset() override
    {
        {
            std::lock_guard Lock(S->Lock);
            ++S->Counts.Resets;
            // Queued headers still get their WOM_DONE, but their bytes do not count, and both
            // position counters start again from zero. The pause state is left as it is.
            FinishAllLocked(false);
            FPlayed = 0;
            FShown = 0;
        }
        S->Changed.notify_all();
        // Flush waits for callbacks, and these may call back into the device and take S->Lock, so
        // the lock has to be released first.
        S->Completion.Flush(&Target);
        return MMSYSERR_NOERROR;
    }

    bool Busy() override
    {
        std::lock_guard Lock(S->Lock);
        return !FQueue.Empty();
    }

    void Close() override
    {
        {
            std::lock_guard Lock(S->Lock);
            ++S->Counts.Closes;
            // Once off the list, the device can no longer be reached by the pacer or by the
            // backend's test calls. WOM_CLOSE is posted behind everything already posted for this
            // device.
            std::erase(S->Devices, this);
            S->Completion.Post(&Target, WOM_CLOSE);
        }
        S->Changed.notify_all();
        S->Completion.Flush(&Target);
    }

    // With S->Lock held. Played: the buffers count as played (not so for a reset's).
    void FinishAllLocked(bool Played = true)
    {
        while (!FQueue.Empty()) {
            // The length is read before the header is posted; afterwards it belongs to the
            // callback, which may reuse it.
            if (Played)
                FPlayed += FQueue.Front()->dwBufferLength;
            S->Completion.Post(&Target, WOM_DONE, FQueue.Pop());
        }
        FAhead = 0;
    }

    // The finished buffers, and what has played of the queued ones: in Paced mode the
    // time the head has been playing, in Manual mode what PlayAhead said.
    std::uint64_t PlayedBytes() override
    {
        std::lock_guard Lock(S->Lock);
        std::uint64_t OfQueued = 0;
        // A failed device adds nothing for its queue, so its position stays at the last value
        // shown or at the bytes finished, whichever is larger.
        if (!FQueue.Empty() && FError.empty()) {
            std::uint64_t Length = FQueue.Front()->dwBufferLength;
            if (S->Mode == TSimMode::Manual) {
                std::uint64_t Queued = 0;
                // PlayAhead may reach past the head, so the limit in Manual mode is the sum of the
                // whole queue, linked through lpNext.
                for (const WAVEHDR* Header = FQueue.Front(); Header != nullptr; Header = Header->lpNext)
                    Queued += Header->dwBufferLength;
                Length = Queued;
                OfQueued = FAhead;
            } else if (S->Mode == TSimMode::Paced) {
                const TClock::duration Whole = Duration(FQueue.Front());
                const TClock::duration Left = FPaused ? FRemaining : FHeadDue - TClock::now();
                // The clamp covers a head that is already overdue but not yet taken by the pacer:
                // it counts as fully played, not more.
                const auto Elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::clamp(Whole - Left, TClock::duration::zero(), Whole));
                // At 44100 bytes per second, 250 ms into the head gives 250,000,000 * 44100 /
                // 1,000,000,000 = 11025 bytes. The product stays near the buffer length times
                // 10^9, which fits 64 bits for a DWORD length.
                OfQueued = static_cast<std::uint64_t>(Elapsed.count()) * S->Pace / 1'000'000'000ull;
            }
            OfQueued = std::min(OfQueued, Length);
        }
        // The computed position can drop, for example when SetPaced restarts the head's clock; the
        // larger earlier value is then repeated until playback catches up.
        FShown = std::max(FShown, FPlayed + OfQueued);
        return FShown;
    }

    // With S->Lock held. Manual mode: Bytes of the queued buffers have played.
    bool PlayAheadLocked(std::uint64_t Bytes)
    {
        if (FQueue.Empty() || FPaused || !FError.empty())
            return false;
        // This replaces the earlier value instead of adding to it. PlayedBytes limits it to what
        // is queued.
        FAhead = Bytes;
        return true;
    }

    // Finishes the head and starts the next header's time; the pacer and CompleteNext both come
    // through here. With S->Lock held.
    bool FinishHeadLocked()
    {
        if (FPaused || FQueue.Empty() || !FError.empty())
            return false;
        const TClock::time_point Due = FHeadDue;
        const DWORD Length = FQueue.Front()->dwBufferLength;
        FPlayed += Length;
        // Bytes already shown as played ahead move into FPlayed: with 1500 ahead and a head of
        // 1000, FPlayed grows by 1000 and 500 stay ahead, so the position does not jump.
        FAhead = FAhead > Length ? FAhead - Length : 0;
        S->Completion.Post(&Target, WOM_DONE, FQueue.Pop());
        if (!FQueue.Empty()) {
            // Paced playback runs on without a gap from one buffer to the next.
            const TClock::time_point Start = S->Mode == TSimMode::Paced ? Due : TClock::now();
            // In Paced mode a 100 ms buffer following one due at 500 ms is due at 600 ms, even if
            // the pacer got to run at 507 ms, so delays do not add up.
            FHeadDue = Start + Duration(FQueue.Front());
        }
        return true;
    }

    // Pacing starts now for the buffer at the head.
    void RestartClockLocked()
    {
        if (!FQueue.Empty()) {
            FHeadDue = TClock::now() + Duration(FQueue.Front());
            // A paused device ignores FHeadDue and resumes from FRemaining, so both need the new
            // duration.
            FRemaining = Duration(FQueue.Front());
        }
    }

    bool Paused() const { return FPaused; }
    const std::string& ErrorTextLocked() const { return FError; }
    int Queued() const { return FQueue.Size(); }
    bool HasDue(TClock::time_point& Due) const
    {
        if (FPaused || FQueue.Empty() || !FError.empty())
            return false;
        Due = FHeadDue;
        return true;
    }

private:
    TClock::duration Duration(const WAVEHDR* Header) const
    {
        // Outside Paced mode the length follows from the format's own byte rate.
        const std::uint64_t Pace = S->Mode == TSimMode::Paced ? S->Pace : FBytesPerSecond;
        // A rate of zero makes buffers due at once and avoids the division by zero below.
        if (Pace == 0)
            return TClock::duration::zero();
        // Multiplying first keeps the precision: 4410 bytes at 44100 per second give 100,000,000
        // ns, or 100 ms.
        return std::chrono::duration_cast<TClock::duration>(
            std::chrono::nanoseconds(std::uint64_t{Header->dwBufferLength} * 1'000'000'000ull / Pace));
    }

    std::shared_ptr<TSimWaveBackend::TState> S;
    std::uint32_t FBytesPerSecond;
    int FNumber; // which open of the backend made this device
    DWORD FQueueHint;
    THeaderQueue FQueue;
    bool FPaused = false;
    TClock::time_point FHeadDue{};
    TClock::duration FRemaining{};
    std::string FError; // why the device failed after its open
    std::uint64_t FPlayed = 0; // bytes of the buffers finished since the open or the last reset
    std::uint64_t FAhead = 0;  // Manual mode: bytes of the queued buffers played (PlayAhead)
    std::uint64_t FShown = 0;  // the last PlayedBytes: the count never goes back
};

} // namespace

int TSimWaveBackend::TState::QueuedLocked() const
{
    int Queued = 0;
    for (const TSimDevice* Device : Devices)
        Queued += Device->Queued();
    return Queued;
}

// Finishes the buffers of paced devices when their time has come.
void TSimWaveBackend::TState::RunPacer()
{
    // Lock is held for each whole pass and given up only inside the waits, so no device can leave
    // the list during the loop.
    std::unique_lock Guard(Lock);
    while (!Quit) {
        TClock::time_point Earliest = TClock::time_point::max();
        if (Mode == TSimMode::Paced) {
            const TClock::time_point Now = TClock::now();
            for (TSimDevice* Device : Devices) {
                TClock::time_point Due;
                // Several headers may be due after a late wakeup. With due times of 100 and 200 ms
                // and Now at 250 ms, both finish in this pass.
                while (Device->HasDue(Due) && Due <= Now)
                    Device->FinishHeadLocked();
                if (Device->HasDue(Due))
                    Earliest = std::min(Earliest, Due);
            }
        }
        // Nothing is due, so the thread sleeps until notified. Either wait may also end early,
        // which is harmless because the loop works everything out again.
        if (Earliest == TClock::time_point::max())
            Changed.wait(Guard);
        else
            Changed.wait_until(Guard, Earliest);
    }
}

TSimWaveBackend::TSimWaveBackend()
    : FState(std::make_shared<TState>())
{
    // The thread gets a plain pointer, which stays valid because the destructor joins it before
    // FState is released.
    FState->Pacer = std::thread([State = FState.get()] { State->RunPacer(); });
}

TSimWaveBackend::~TSimWaveBackend()
{
    {
        std::lock_guard Lock(FState->Lock);
        // Quit is set under the lock so that the pacer cannot test it, miss the notification and
        // then go to sleep.
        FState->Quit = true;
    }
    FState->Changed.notify_all();
    FState->Pacer.join();
}

MMRESULT TSimWaveBackend::Open(const WAVEFORMATEX& Format, TWaveOutProc Callback, DWORD_PTR Instance,
                               std::unique_ptr<TWaveDevice>& Device)
{
    return OpenNamed(Format, {}, Callback, Instance, Device);
}

// Checks the format, then creates and registers the device under the lock. The block size must
// match the other fields: 16-bit stereo needs 2 * 16 / 8 = 4. A refused format returns before the
// armed failure is looked at, so FailNextOpen still applies to the following open.
MMRESULT TSimWaveBackend::OpenNamed(const WAVEFORMATEX& Format, const std::string& StreamName, TWaveOutProc Callback,
                                    DWORD_PTR Instance, std::unique_ptr<TWaveDevice>& Device)
{
    // Plays what a plain PCM device plays.
    if (Format.wFormatTag != WAVE_FORMAT_PCM || Format.nChannels == 0 || Format.nSamplesPerSec == 0
        || (Format.wBitsPerSample != 8 && Format.wBitsPerSample != 16)
        || Format.nBlockAlign != Format.nChannels * Format.wBitsPerSample / 8)
        return WAVERR_BADFORMAT;
    std::lock_guard Lock(FState->Lock);
    if (FState->FailOpen) {
        FState->FailOpen = false;
        SetWaveOutOpenError("the simulated device was told to fail");
        return MMSYSERR_NODRIVER;
    }
    // The number is raised before use, so the first device is 1; failed opens use up no number.
    auto Opened = std::make_unique<TSimDevice>(FState, Format, Callback, Instance, ++FState->OpensEver);
    FState->Devices.push_back(Opened.get());
    ++FState->Counts.Opens;
    FState->LastFormat = Format;
    FState->LastStreamName = StreamName;
    // The callback may run on the completion thread before the caller has received Device.
    FState->Completion.Post(&Opened->Target, WOM_OPEN);
    Device = std::move(Opened);
    return MMSYSERR_NOERROR;
}

void TSimWaveBackend::SetImmediate()
{
    std::lock_guard Lock(FState->Lock);
    FState->Mode = TSimMode::Immediate;
    // Paused devices keep their queue until Restart finishes it; failed ones keep it until a
    // reset.
    for (TSimDevice* Device : FState->Devices)
        if (!Device->Paused() && Device->ErrorTextLocked().empty())
            Device->FinishAllLocked();
}

void TSimWaveBackend::SetPaced(std::uint32_t BytesPerSecond)
{
    {
        std::lock_guard Lock(FState->Lock);
        FState->Mode = TSimMode::Paced;
        FState->Pace = BytesPerSecond;
        // Queued heads start over at the new pace, as their old due times were computed for
        // another rate.
        for (TSimDevice* Device : FState->Devices)
            Device->RestartClockLocked();
    }
    FState->Changed.notify_all();
}

void TSimWaveBackend::SetManual()
{
    std::lock_guard Lock(FState->Lock);
    // No notification is needed: a pacer sleeping towards a due time wakes, finds the mode changed
    // and waits again.
    FState->Mode = TSimMode::Manual;
}

bool TSimWaveBackend::CompleteNext()
{
    std::lock_guard Lock(FState->Lock);
    // The oldest open device with something queued decides alone: if it is paused or failed, the
    // result is false and newer devices are not tried.
    for (TSimDevice* Device : FState->Devices)
        if (Device->Queued() > 0)
            return Device->FinishHeadLocked();
    return false;
}

bool TSimWaveBackend::PlayAhead(std::uint64_t Bytes)
{
    std::lock_guard Lock(FState->Lock);
    for (TSimDevice* Device : FState->Devices)
        if (Device->Queued() > 0)
            return Device->PlayAheadLocked(Bytes);
    return false;
}

// FState->Lock must not be held here, since the callbacks being waited for may need it.
void TSimWaveBackend::WaitIdle() { FState->Completion.WaitIdle(); }

bool TSimWaveBackend::WaitQueued(int Count, std::chrono::milliseconds Timeout)
{
    std::unique_lock Lock(FState->Lock);
    // The condition is tested before the first wait and once more at the timeout, so a Count of
    // zero returns true at once.
    return FState->Changed.wait_for(Lock, Timeout, [&] { return FState->QueuedLocked() >= Count; });
}

void TSimWaveBackend::SetQueueHint(DWORD Bytes)
{
    std::lock_guard Lock(FState->Lock);
    FState->QueueHint = Bytes;
}

void TSimWaveBackend::FailNextOpen()
{
    std::lock_guard Lock(FState->Lock);
    FState->FailOpen = true;
}

bool TSimWaveBackend::FailOpenDevice(std::string Reason)
{
    std::lock_guard Lock(FState->Lock);
    return !FState->Devices.empty() && FState->Devices.back()->FailLocked(std::move(Reason));
}

void TSimWaveBackend::FailPrepare(int After)
{
    std::lock_guard Lock(FState->Lock);
    // A negative After counts as 0, since a negative countdown would mean that nothing is armed.
    FState->FailPrepareIn = std::max(0, After);
}

void TSimWaveBackend::FailWrite(int After)
{
    std::lock_guard Lock(FState->Lock);
    FState->FailWriteIn = std::max(0, After);
}

void TSimWaveBackend::SetRecording(bool On)
{
    std::lock_guard Lock(FState->Lock);
    FState->Recording = On;
}

std::vector<TSimWaveBackend::TWrite> TSimWaveBackend::Writes() const
{
    std::lock_guard Lock(FState->Lock);
    return FState->Writes;
}

std::vector<TSimWaveBackend::TWrite> TSimWaveBackend::TakeWrites()
{
    std::lock_guard Lock(FState->Lock);
    // Taking and emptying the list under one lock means that a write from another thread lands
    // either in this result or in the next.
    return std::exchange(FState->Writes, {});
}

void TSimWaveBackend::ClearWrites()
{
    std::lock_guard Lock(FState->Lock);
    FState->Writes.clear();
}

std::string TSimWaveBackend::LastStreamName() const
{
    std::lock_guard Lock(FState->Lock);
    return FState->LastStreamName;
}

TSimWaveBackend::TCounts TSimWaveBackend::Counts() const
{
    std::lock_guard Lock(FState->Lock);
    return FState->Counts;
}

void TSimWaveBackend::ResetCounts()
{
    std::lock_guard Lock(FState->Lock);
    FState->Counts = TCounts{};
}

WAVEFORMATEX TSimWaveBackend::LastFormat() const
{
    std::lock_guard Lock(FState->Lock);
    return FState->LastFormat;
}

int TSimWaveBackend::OpenDevices() const
{
    std::lock_guard Lock(FState->Lock);
    return static_cast<int>(FState->Devices.size());
}

int TSimWaveBackend::QueuedBuffers() const
{
    std::lock_guard Lock(FState->Lock);
    return FState->QueuedLocked();
}

bool TSimWaveBackend::Paused() const
{
    std::lock_guard Lock(FState->Lock);
    return !FState->Devices.empty() && FState->Devices.back()->Paused();
}

// The cast yields nullptr for any other kind of backend.
TSimWaveBackend* ActiveSimWaveBackend() { return dynamic_cast<TSimWaveBackend*>(&ActiveWaveBackend()); }
