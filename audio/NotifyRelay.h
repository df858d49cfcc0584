#pragma once

#include "audio/Player.h"

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

// A player's notifications, held until their owner is there to take them: each one raised
// before Attach is kept in order and handed to the target there, on Attach's thread;
// after it, they go straight through on the thread that raises them. None is lost or
// handed over twice, whatever Attach meets. Any thread; the target must not call back
// into the relay.
class TNotifyRelay {
public:
    void Notify(std::int32_t Position, bool Finished);
    void Attach(TPlayerNotify Target);

private:
    std::mutex FLock;
    TPlayerNotify FTarget;
    std::vector<std::pair<std::int32_t, bool>> FHeld;
};
