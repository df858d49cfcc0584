#pragma once

// A consistent look at a player's inner state for tests. It takes the player's idle token,
// so no completion is being processed while it reads.

#include "audio/Player.h"

class TPlayerProbe {
public:
    struct TView {
        bool Active = false;
        bool Paused = false;
        bool Feeding = false;
        int Pending = 0;
        int Queued = 0;
        int Done = 0;
        int Loops = 0;
        int BufferCount = 0;
        int BufferSize = 0;
        int Position = 0;
        bool DeviceOpen = false;
        int BuffersHeld = 0; // sample memory blocks
        int HeadersHeld = 0;
        WAVEFORMATEX Format{};
    };

    static TView Look(TPlayer& Player)
    {
        Player.AcquireIdle();
        TView View;
        View.Active = Player.FActive.load();
        View.Paused = Player.FPaused.load();
        View.Feeding = Player.FFeeding;
        View.Pending = Player.FPending;
        View.Queued = Player.FQueued;
        View.Done = Player.FDone;
        View.Loops = Player.FLoops;
        View.BufferCount = Player.FBufferCount;
        View.BufferSize = Player.FBufferSize;
        View.Position = Player.FPosition;
        View.DeviceOpen = Player.FWaveOut != nullptr;
        for (std::size_t Index = 0; Index < Player.FHeaders.size(); ++Index) {
            View.BuffersHeld += Player.FData[Index] ? 1 : 0;
            View.HeadersHeld += Player.FHeaders[Index] ? 1 : 0;
        }
        View.Format = *Player.FFormat;
        Player.ReleaseIdle();
        return View;
    }
};
