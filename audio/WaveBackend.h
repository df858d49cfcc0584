#pragma once

// The backend interface behind the waveOut operations (WaveOut.h), and the choice of the
// process-wide backend.
//
// A backend opens devices; a device serves the operations on one open handle. The
// waveOut functions check their arguments and the header flags common to every backend,
// then call the device. Completions are delivered by a TCompletionThread that the
// backend owns (CompletionThread.h).

#include "audio/WaveOut.h"

#include <memory>
#include <string>

class TWaveDevice {
public:
    virtual ~TWaveDevice() = default;

    // Called after the common checks of waveOutPrepareHeader / waveOutUnprepareHeader, for
    // a header about to be marked prepared / no longer prepared. Do not block.
    virtual MMRESULT Prepare(WAVEHDR* /*Header*/) { return MMSYSERR_NOERROR; }
    virtual void Unprepare(WAVEHDR* /*Header*/) { }

    // Queues a prepared header (WHDR_INQUEUE is already set, WHDR_DONE cleared). Does not
    // block on playback. May be called from any thread, also from inside the callback.
    virtual MMRESULT Write(WAVEHDR* Header) = 0;

    // Bytes the writer should keep queued for gapless playback (waveOutQueueHint); fixed
    // while the device is open.
    virtual DWORD QueueHint() { return 0; }

    // Bytes of the written buffers played since the open or the last Reset
    // (waveOutGetPosition). Does not block beyond a short lock; any thread.
    virtual std::uint64_t PlayedBytes() = 0;

    // Why the device failed after its open (WOM_FAILED); empty while it has not.
    // Does not block beyond a short lock; any thread.
    virtual std::string ErrorText() { return {}; }

    // Pause and restart output. They do not wait for the completion thread, so they may
    // be called while a callback of this device runs on it.
    virtual MMRESULT Pause() = 0;
    virtual MMRESULT Restart() = 0;

    // Stops output and hands every queued buffer to the completion thread as done; returns
    // once all of them have been delivered. From inside the callback it delivers them
    // inline instead of waiting for itself. Not to be called at the same time as Write or
    // Close on the same device from another thread.
    virtual MMRESULT Reset() = 0;

    // Returns true while buffers are queued (waveOutClose then refuses to close). Does not
    // block beyond a short lock; any thread.
    virtual bool Busy() = 0;

    // Releases the device: WOM_CLOSE is delivered, and no callback comes afterwards. Blocks
    // until the completion thread has delivered it, or delivers it inline when called from
    // inside the callback. Nothing else may be called on the device at the same time or
    // afterwards: the object is destroyed right after.
    virtual void Close() = 0;
};

class TWaveBackend {
public:
    virtual ~TWaveBackend() = default;

    // Opens a device at the format, delivering its messages to Callback with Instance.
    // Does not block on a sound server: a device that cannot be made ready after it
    // returned reports WOM_FAILED. May be called from any thread,
    // including from inside a callback of another device of this backend.
    virtual MMRESULT Open(const WAVEFORMATEX& Format, TWaveOutProc Callback, DWORD_PTR Instance,
                          std::unique_ptr<TWaveDevice>& Device)
        = 0;

    // Opens as Open does, under the name the server lists the stream by (empty: the
    // program's name). A backend without a list of streams has nothing to name.
    virtual MMRESULT OpenNamed(const WAVEFORMATEX& Format, const std::string& /*StreamName*/, TWaveOutProc Callback,
                               DWORD_PTR Instance, std::unique_ptr<TWaveDevice>& Device)
    {
        return Open(Format, Callback, Instance, Device);
    }
};

// Called by a backend's Open on the opening thread: why this open fails, for
// waveOutOpenErrorText.
void SetWaveOutOpenError(std::string Text);

// The backend that waveOutOpen uses. Chosen at first use from the environment variable
// SONOREL_AUDIO: "pulse" (the default, TPulseWaveBackend) or "sim" (TSimWaveBackend);
// the choice is made in WaveBackend.cpp.
TWaveBackend& ActiveWaveBackend();

// Makes Backend the process-wide backend (tests). Devices already open stay with the
// backend that opened them. nullptr chooses again from the environment at next use.
void InstallWaveBackend(std::shared_ptr<TWaveBackend> Backend);
