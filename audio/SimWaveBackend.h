#pragma once

// The simulated wave device: deterministic, for tests. Select it for a whole process with
// SONOREL_AUDIO=sim, or install an instance with InstallWaveBackend().
//
// How buffers finish depends on the mode:
//   Immediate  every buffer written to a running device finishes at once (the default);
//   Paced      buffers finish in real time at the given number of bytes per second;
//   Manual     a buffer finishes only when the test calls CompleteNext().
// Finished buffers are reported on the backend's own completion thread, in write order.
// waveOutGetPosition counts the finished buffers' bytes, and of the oldest queued one
// what has played of it: by the pace in Paced mode, what PlayAhead said in Manual mode.
// Nothing finishes while the device is paused; waveOutReset reports every queued buffer
// before it returns; nothing is reported after waveOutClose returns.
//
// Typical use in a widget test started with SONOREL_AUDIO=sim:
//     TSimWaveBackend* sim = ActiveSimWaveBackend();   // nullptr unless the sim is active
//     sim->SetManual();
//     ... start playing ...
//     sim->CompleteNext();     // the oldest queued buffer finishes
//     sim->PlayAhead(1000);     // 1000 bytes of the queued ones have played (waveOutGetPosition)
//     sim->WaitIdle();         // its completion (and the player's refill) has run
//     sim->FailNextOpen();     // the next waveOutOpen fails: Play returns false
//     sim->FailOpenDevice("why"); // the open device fails later (WOM_FAILED)
//     sim->SetRecording(true); // Writes() keeps a copy of every buffer from now on
//
// Every member may be called from any thread, also from inside a completion callback,
// except WaitIdle, which must not be called from inside one.

#include "audio/WaveBackend.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TSimWaveBackend final : public TWaveBackend {
public:
    // One write as the device received it: the bytes it was to play.
    struct TWrite {
        std::vector<std::uint8_t> Bytes;
        DWORD_PTR User = 0; // the header's dwUser at the write
        int Device = 0;     // the device that received it: 1 for the first opened, and so on
        bool Last = false;  // written as the playback's last buffer (WHDR_LASTBUFFER)
    };

    // Calls the devices of this backend received, since construction or ResetCounts().
    struct TCounts {
        int Opens = 0; // successful opens
        int Closes = 0;
        int Prepares = 0; // successful prepares
        int Unprepares = 0;
        int Writes = 0; // successful writes
        int Pauses = 0;
        int Restarts = 0;
        int Resets = 0;
    };

    TSimWaveBackend();
    ~TSimWaveBackend() override;

    MMRESULT Open(const WAVEFORMATEX& Format, TWaveOutProc Callback, DWORD_PTR Instance,
                  std::unique_ptr<TWaveDevice>& Device) override;
    MMRESULT OpenNamed(const WAVEFORMATEX& Format, const std::string& StreamName, TWaveOutProc Callback,
                       DWORD_PTR Instance, std::unique_ptr<TWaveDevice>& Device) override;

    // Modes. Switching mode applies to buffers already queued as well.
    void SetImmediate();
    void SetPaced(std::uint32_t BytesPerSecond);
    void SetManual();

    // Manual mode: the oldest queued buffer of the open device finishes. Returns false
    // when there is none, or the device is paused. Does not wait for its callback.
    bool CompleteNext();
    // Manual mode: Bytes of the queued buffers of the open device have played, beyond
    // those finished (at most all of them, and what finishes later counts against it), as
    // waveOutGetPosition then tells: a device whose clock runs ahead of its reports.
    // False when none is queued, or the device is paused.
    bool PlayAhead(std::uint64_t Bytes);

    // Blocks until every finished buffer has been reported and no callback is running.
    void WaitIdle();

    // Blocks until the open devices hold at least Count queued buffers in total, or the
    // timeout passes; returns whether they do.
    bool WaitQueued(int Count, std::chrono::milliseconds Timeout);

    // What the devices opened from now on ask a writer to keep queued (waveOutQueueHint);
    // 0, the default, for nothing in particular.
    void SetQueueHint(DWORD Bytes);

    // Failures: the next open fails; the prepare / write that comes After further calls
    // of its kind from now fails (After = 0: the very next one). One failure each.
    void FailNextOpen();
    void FailPrepare(int After = 0);
    void FailWrite(int After = 0);
    // The newest open device fails as one on a sound server that never answered: it
    // reports WOM_FAILED, waveOutErrorText gives Reason, and it finishes nothing from then
    // on. False when no device is open, or it has failed already.
    bool FailOpenDevice(std::string Reason);

    // Recording of the written bytes: off until a test switches it on, since a copy of
    // every buffer grows without limit in a long run (repeat plays on and on).
    void SetRecording(bool On);
    std::vector<TWrite> Writes() const;
    std::vector<TWrite> TakeWrites(); // the writes recorded so far, cleared in the same step
    void ClearWrites();

    // The name the last successful open gave its stream ("" for none). Only the last is
    // kept: a repeating playback opens the device again and again.
    std::string LastStreamName() const;

    TCounts Counts() const;
    void ResetCounts();
    WAVEFORMATEX LastFormat() const; // the format of the last successful open
    int OpenDevices() const;         // devices open now
    int QueuedBuffers() const;       // buffers written and not yet finished, over all devices
    bool Paused() const;             // the last opened device still open is paused

    struct TState; // inner state, shared with the devices

private:
    std::shared_ptr<TState> FState;
};

// The process-wide backend if it is the simulated one (SONOREL_AUDIO=sim, or an installed
// TSimWaveBackend); nullptr otherwise. Selects the backend if none is chosen yet.
TSimWaveBackend* ActiveSimWaveBackend();
