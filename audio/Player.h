#pragma once

// NOTE for the implementer of audio/: this header's public section is the contract the
// window codes against. Fill in the private section freely; keep the public names.

#include "audio/FillProc.h"

#include <atomic>
#include <cstdint>
#include <functional>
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
    std::atomic<bool> FActive{false};
    std::atomic<bool> FPaused{false};
};
