#pragma once

// The thread on which a backend reports finished buffers and the open and close messages.
// Backends post from any thread without blocking; this thread calls the callbacks one at a
// time, in the order posted. Finished headers are queued in a ring that grows only when
// more messages are waiting than ever before, so steady playback posts without allocating.

#include "audio/WaveOut.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

class TCompletionThread {
public:
    // Where a device's messages go. Lives as long as the device.
    struct TTarget {
        TWaveOutProc Callback = nullptr;
        HWAVEOUT Device = nullptr;
        DWORD_PTR Instance = 0;
    };

    TCompletionThread();
    ~TCompletionThread(); // every device must be closed
    TCompletionThread(const TCompletionThread&) = delete;
    TCompletionThread& operator=(const TCompletionThread&) = delete;

    // Queues a message; for WOM_DONE the header gets WHDR_DONE (and loses WHDR_INQUEUE)
    // right before its callback. Never blocks on a callback.
    void Post(TTarget* Target, UINT Msg, WAVEHDR* Header = nullptr);

    // Returns once every message queued for Target has been delivered and no callback of
    // Target runs. On this thread itself the queued messages are delivered inline, in
    // order, instead (the caller is inside a callback and must not wait for itself).
    void Flush(TTarget* Target);

    // Blocks until nothing is queued and no callback runs. Not from this thread.
    void WaitIdle();

    bool IsCurrentThread() const { return std::this_thread::get_id() == FThread.get_id(); }

private:
    struct TItem {
        TTarget* Target;
        UINT Msg;
        WAVEHDR* Header;
    };

    void Run();
    static void Deliver(const TItem& Item);
    bool HasItemsFor(const TTarget* Target) const; // with FLock held
    void Grow();                                   // with FLock held

    mutable std::mutex FLock;
    std::condition_variable FWake;    // this thread: something was posted, or stop
    std::condition_variable FChanged; // waiters: a callback returned
    std::vector<TItem> FRing;
    std::size_t FHead = 0;
    std::size_t FCount = 0;
    TTarget* FRunning = nullptr; // whose callback runs now on this thread
    bool FQuit = false;
    std::thread FThread;
};
