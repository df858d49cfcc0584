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
        TView view;
        view.Active = Player.FActive.load();
        view.Paused = Player.FPaused.load();
        view.Feeding = Player.FFeeding;
        view.Pending = Player.FPending;
        view.Queued = Player.FQueued;
        view.Done = Player.FDone;
        view.Loops = Player.FLoops;
        view.BufferCount = Player.FBufferCount;
        view.BufferSize = Player.FBufferSize;
        view.Position = Player.FPosition;
        view.DeviceOpen = Player.FWaveOut != nullptr;
        for (std::size_t i = 0; i < Player.FHeaders.size(); ++i) {
            view.BuffersHeld += Player.FData[i] ? 1 : 0;
            view.HeadersHeld += Player.FHeaders[i] ? 1 : 0;
        }
        view.Format = *Player.FFormat;
        Player.ReleaseIdle();
        return view;
    }
};
