// The process-wide backend behind waveOutOpen, and how it is chosen.

#include "audio/WaveBackend.h"

#include "audio/PulseWaveBackend.h"
#include "audio/SimWaveBackend.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

std::mutex BackendLock;
std::shared_ptr<TWaveBackend> Backend;

} // namespace

TWaveBackend& ActiveWaveBackend()
{
    std::lock_guard Lock(BackendLock);
    if (!Backend) {
        const char* Choice = std::getenv("SONOREL_AUDIO");
        if (Choice != nullptr && std::strcmp(Choice, "sim") == 0)
            Backend = std::make_shared<TSimWaveBackend>();
        else
            Backend = std::make_shared<TPulseWaveBackend>();
    }
    return *Backend;
}

void InstallWaveBackend(std::shared_ptr<TWaveBackend> NewBackend)
{
    std::shared_ptr<TWaveBackend> Old;
    {
        std::lock_guard Lock(BackendLock);
        Old = std::exchange(Backend, std::move(NewBackend));
    }
    // The old backend, if nobody else holds it, goes here, outside the lock.
}
