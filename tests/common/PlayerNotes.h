/*
 * Collects what a player reports through the function Sink() gives it, and lets a test read the
 * notes or wait for them. One mutex guards the list, the count of finishes and the start time, so
 * notes may arrive on another thread while a test reads. Readers get copies, and an arriving note
 * wakes a waiting test.
 */
#pragma once

// Records a player's notifications (no Qt), with the time each came relative to the
// last Clear() (or the recorder's creation). Text() gives them as "0 2048 2148!"
// ("!" marks Finished).

#include "audio/Player.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class TNotes {
public:
    using TClock = std::chrono::steady_clock;
    struct TNote {
        std::int32_t Position = 0;
        bool Finished = false;
        TClock::duration When{}; // since the last Clear()
    };

    TPlayerNotify Sink()
    {
        // The function holds a bare pointer to this recorder, so the recorder must outlive
        // whatever may still call it.
        return [this](std::int32_t Position, bool Finished) { Add(Position, Finished); };
    }

    void Add(std::int32_t Position, bool Finished)
    {
        std::lock_guard Lock(FLock);
        FNotes.push_back({Position, Finished, TClock::now() - FStart});
        if (Finished)
            ++FFinished;
        FChanged.notify_all();
    }

    std::string Text() const
    {
        std::lock_guard Lock(FLock);
        std::string Text;
        for (const TNote& Note : FNotes) {
            if (!Text.empty())
                Text += ' ';
            Text += std::to_string(Note.Position);
            if (Note.Finished)
                Text += '!';
        }
        return Text;
    }

    std::vector<TNote> Notes() const
    {
        std::lock_guard Lock(FLock);
        return FNotes;
    }

    int Count() const
    {
        std::lock_guard Lock(FLock);
        return static_cast<int>(FNotes.size());
    }

    int Finished() const
    {
        std::lock_guard Lock(FLock);
        return FFinished;
    }

    // Count is the total since the last Clear(), not further finishes: after one finish,
    // WaitFinished(1) returns true at once and WaitFinished(2) waits for another. False means the
    // time ran out first.
    bool WaitFinished(int Count, std::chrono::milliseconds Timeout = std::chrono::seconds(10))
    {
        std::unique_lock Lock(FLock);
        return FChanged.wait_for(Lock, Timeout, [&] { return FFinished >= Count; });
    }

    // Forgets every notification and starts the clock again.
    void Clear()
    {
        std::lock_guard Lock(FLock);
        FNotes.clear();
        FFinished = 0;
        FStart = TClock::now();
    }

private:
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<TNote> FNotes;
    int FFinished = 0;
    TClock::time_point FStart = TClock::now();
};
