/*
 * Runs device callbacks one after another on a dedicated thread, fed from a ring buffer. Post adds
 * at the tail, and Run removes from the head and delivers with the lock released, so callbacks may
 * post or flush. FLock guards the ring, FRunning and FQuit; Flush and WaitIdle sleep on FChanged
 * until their condition holds.
 */
#include "audio/CompletionThread.h"

TCompletionThread::TCompletionThread()
    : FRing(32)
{
    FThread = std::thread([this] { Run(); });
}

TCompletionThread::~TCompletionThread()
{
    {
        std::lock_guard Lock(FLock);
        FQuit = true;
    }
    // Run leaves only once the ring is empty, so the join also waits for messages still queued.
    FWake.notify_all();
    FThread.join();
}

void TCompletionThread::Grow()
{
    std::vector<TItem> Bigger(FRing.size() * 2);
    // Unwraps the ring: with 32 slots and FHead at 30, slots 30, 31, 0 move to 0, 1, 2.
    for (std::size_t Index = 0; Index < FCount; ++Index)
        Bigger[Index] = FRing[(FHead + Index) % FRing.size()];
    FRing.swap(Bigger);
    FHead = 0;
}

void TCompletionThread::Post(TTarget* Target, UINT Msg, WAVEHDR* Header)
{
    {
        std::lock_guard Lock(FLock);
        // In a full ring the tail slot is the head slot, so writing without growing would
        // overwrite the oldest message.
        if (FCount == FRing.size())
            Grow();
        FRing[(FHead + FCount) % FRing.size()] = TItem{Target, Msg, Header};
        ++FCount;
    }
    FWake.notify_one();
}

void TCompletionThread::Deliver(const TItem& Item)
{
    if (Item.Msg == WOM_DONE && Item.Header != nullptr)
        Item.Header->dwFlags = (Item.Header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    Item.Target->Callback(Item.Target->Device, Item.Msg, Item.Target->Instance,
                          reinterpret_cast<DWORD_PTR>(Item.Header), 0);
}

bool TCompletionThread::HasItemsFor(const TTarget* Target) const
{
    for (std::size_t Index = 0; Index < FCount; ++Index)
        if (FRing[(FHead + Index) % FRing.size()].Target == Target)
            return true;
    return false;
}

void TCompletionThread::Run()
{
    std::unique_lock Lock(FLock);
    for (;;) {
        FWake.wait(Lock, [this] { return FQuit || FCount > 0; });
        if (FCount == 0)
            return; // quitting with nothing left
        // A copy, because the slot may be reused or the ring replaced once the lock is released.
        const TItem Item = FRing[FHead];
        FHead = (FHead + 1) % FRing.size();
        --FCount;
        // Set under the same lock as the removal, so a waiter never finds the message neither
        // queued nor running.
        FRunning = Item.Target;
        Lock.unlock();
        Deliver(Item);
        Lock.lock();
        FRunning = nullptr;
        FChanged.notify_all();
    }
}

void TCompletionThread::Flush(TTarget* Target)
{
    if (!IsCurrentThread()) {
        std::unique_lock Lock(FLock);
        // Both tests are needed: a message being delivered has already left the ring.
        FChanged.wait(Lock, [&] { return FRunning != Target && !HasItemsFor(Target); });
        return;
    }
    // Inside a callback: take this target's messages out of the ring one at a time (a
    // callback may post more, or flush again) and deliver them here, in order.
    for (;;) {
        TItem Item{};
        bool Found = false;
        {
            std::lock_guard Lock(FLock);
            for (std::size_t Index = 0; Index < FCount && !Found; ++Index) {
                const std::size_t At = (FHead + Index) % FRing.size();
                if (FRing[At].Target == Target) {
                    Item = FRing[At];
                    Found = true;
                    // Close the gap, keeping the order of the others.
                    for (std::size_t J = Index; J + 1 < FCount; ++J)
                        FRing[(FHead + J) % FRing.size()] = FRing[(FHead + J + 1) % FRing.size()];
                    --FCount;
                }
            }
        }
        if (!Found)
            return;
        // Delivered without the lock, and the search then restarts from the head, since the
        // callback may have changed the ring.
        Deliver(Item);
    }
}

void TCompletionThread::WaitIdle()
{
    std::unique_lock Lock(FLock);
    FChanged.wait(Lock, [this] { return FCount == 0 && FRunning == nullptr; });
}
