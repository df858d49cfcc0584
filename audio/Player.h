#pragma once

#include "audio/FillProc.h"
#include "audio/WaveOut.h"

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
class TPlayer {
public:
    TPlayer();
    virtual ~TPlayer();
    TPlayer(const TPlayer&) = delete;
    TPlayer& operator=(const TPlayer&) = delete;

    void SetFormat(std::uint8_t Bits, std::uint8_t Channels, std::int32_t Rate, TFillProc FillProc,
                   TPlayerNotify OnNotify);
    std::int32_t SetBufferCount(std::int32_t Count);
    std::int32_t SetBufferSize(std::int32_t Size);

    bool Play(std::int32_t Loops);
    void Pause();
    void Resume();
    void Stop();

    // Read by the owner: the device is open and playing (also while paused or draining),
    // and the device is paused.
    bool Active() const { return FActive.load(); }
    bool Paused() const { return FPaused.load(); }

    // The text of the last error that ended a fill procedure with an exception, and
    // clears it; empty when there was none.
    std::string TakeFillError();

private:
    friend class TPlayerProbe; // tests: a consistent view of the inner state

    static void WaveOutDone(HWAVEOUT Device, UINT Msg, DWORD_PTR Instance, DWORD_PTR Param1, DWORD_PTR Param2);

    bool OpenDevice();
    void CloseDevice();
    void AllocBuffers();
    void FreeBuffers();
    void FeedNext();
    bool FillBuffer(std::int32_t Index, std::int32_t Size);
    void Completed(WAVEHDR* Header);
    bool StopPlayback();
    void Notify(std::int32_t Position, bool Finished);
    void KeepFillError(std::string Text);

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
    std::int32_t FBufferCount = 4;
    std::int32_t FBufferSize = 0;
    std::atomic<bool> FActive{false};
    std::atomic<bool> FPaused{false};
    bool FFeeding = false;
    std::atomic<bool> FIdle{true};
    TFillProc FFillProc = nullptr;
    TPlayerNotify FOnNotify;
    bool FRestart = false;
    std::int32_t FPosition = 0;

    std::mutex FFillErrorLock;
    std::string FFillError;
};
