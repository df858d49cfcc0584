/*
 * Passes notifications to a target or stores them until one is attached, holding one mutex even
 * during the calls.
 */
#include "audio/NotifyRelay.h"

void TNotifyRelay::Notify(std::int32_t Position, bool Finished)
{
    const std::lock_guard<std::mutex> Guard(FLock);
    if (FTarget)
        FTarget(Position, Finished);
    else
        FHeld.emplace_back(Position, Finished);
}

void TNotifyRelay::Attach(TPlayerNotify Target)
{
    const std::lock_guard<std::mutex> Guard(FLock);
    for (const auto& [Position, Finished] : FHeld)
        Target(Position, Finished);
    FHeld.clear();
    // Set under the same lock, so no new notification overtakes the held ones.
    FTarget = std::move(Target);
}
