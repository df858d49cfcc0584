#include "audio/CompletionThread.h"

TCompletionThread::TCompletionThread() : FRing(32) { FThread = std::thread([this] { Run(); }); }

TCompletionThread::~TCompletionThread()
{
    {
        std::lock_guard lock(FLock);
        FQuit = true;
    }
    FWake.notify_all();
    FThread.join();
}

void TCompletionThread::Grow()
{
    std::vector<TItem> bigger(FRing.size() * 2);
    for (std::size_t i = 0; i < FCount; ++i) {
        bigger[i] = FRing[(FHead + i) % FRing.size()];
    }
    FRing.swap(bigger);
    FHead = 0;
}

void TCompletionThread::Post(TTarget* Target, UINT Msg, WAVEHDR* Header)
{
    {
        std::lock_guard lock(FLock);
        if (FCount == FRing.size()) {
            Grow();
        }
        FRing[(FHead + FCount) % FRing.size()] = TItem{Target, Msg, Header};
        ++FCount;
    }
    FWake.notify_one();
}

void TCompletionThread::Deliver(const TItem& Item)
{
    if (Item.Msg == WOM_DONE && Item.Header != nullptr) {
        Item.Header->dwFlags = (Item.Header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    }
    Item.Target->Callback(Item.Target->Device, Item.Msg, Item.Target->Instance,
                          reinterpret_cast<DWORD_PTR>(Item.Header), 0);
}

bool TCompletionThread::HasItemsFor(const TTarget* Target) const
{
    for (std::size_t i = 0; i < FCount; ++i) {
        if (FRing[(FHead + i) % FRing.size()].Target == Target) {
            return true;
        }
    }
    return false;
}

void TCompletionThread::Run()
{
    std::unique_lock lock(FLock);
    for (;;) {
        FWake.wait(lock, [this] { return FQuit || FCount > 0; });
        if (FCount == 0) {
            return; // quitting with nothing left
        }
        const TItem item = FRing[FHead];
        FHead = (FHead + 1) % FRing.size();
        --FCount;
        FRunning = item.Target;
        lock.unlock();
        Deliver(item);
        lock.lock();
        FRunning = nullptr;
        FChanged.notify_all();
    }
}

void TCompletionThread::Flush(TTarget* Target)
{
    if (!IsCurrentThread()) {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [&] { return FRunning != Target && !HasItemsFor(Target); });
        return;
    }
    // Inside a callback: take this target's messages out of the ring one at a time (a
    // callback may post more, or flush again) and deliver them here, in order.
    for (;;) {
        TItem item{};
        bool found = false;
        {
            std::lock_guard lock(FLock);
            for (std::size_t i = 0; i < FCount && !found; ++i) {
                const std::size_t at = (FHead + i) % FRing.size();
                if (FRing[at].Target == Target) {
                    item = FRing[at];
                    found = true;
                    // Close the gap, keeping the order of the others.
                    for (std::size_t j = i; j + 1 < FCount; ++j) {
                        FRing[(FHead + j) % FRing.size()] = FRing[(FHead + j + 1) % FRing.size()];
                    }
                    --FCount;
                }
            }
        }
        if (!found) {
            return;
        }
        Deliver(item);
    }
}

void TCompletionThread::WaitIdle()
{
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return FCount == 0 && FRunning == nullptr; });
}
