/*
 * Sends formatted trace lines to one process-wide sink, held in an atomic pointer so that tracing
 * takes no lock of its own. HoldLine serves as that sink early on, storing lines under HeldLock
 * until ReleaseAudioTrace passes them on and installs the real one.
 */
#include "audio/Trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::atomic<TAudioTraceSink> InstalledSink{nullptr};

// The lines kept until the release, and the sink they go to once it has come.
constexpr std::size_t MostHeldLines = 512;
std::mutex HeldLock;
std::vector<std::string> HeldLines;
TAudioTraceSink ReleasedTo = nullptr;
bool Released = false;

void HoldLine(const char* Line)
{
    const std::lock_guard<std::mutex> Guard(HeldLock);
    // A thread may have loaded HoldLine as its sink just before the release replaced it.
    if (Released) {
        // Traced while the release was under way, after the lines were handed over.
        if (ReleasedTo != nullptr)
            ReleasedTo(Line);
        return;
    }
    if (HeldLines.size() < MostHeldLines)
        HeldLines.emplace_back(Line);
}

} // namespace

void HoldAudioTrace()
{
    {
        const std::lock_guard<std::mutex> Guard(HeldLock);
        HeldLines.clear();
        Released = false;
    }
    InstalledSink.store(&HoldLine);
}

void ReleaseAudioTrace(TAudioTraceSink Sink)
{
    {
        const std::lock_guard<std::mutex> Guard(HeldLock);
        if (Sink != nullptr)
            for (const std::string& Line : HeldLines)
                Sink(Line.c_str());
        HeldLines.clear();
        HeldLines.shrink_to_fit();
        ReleasedTo = Sink;
        // Set under the lock before the new sink is installed, so late callers of HoldLine forward
        // their line instead of storing it.
        Released = true;
    }
    InstalledSink.store(Sink);
}

void SetAudioTraceSink(TAudioTraceSink Sink) { InstalledSink.store(Sink); }

bool AudioTraceOn() { return InstalledSink.load() != nullptr; }

void AudioTrace(const char* Format, ...)
{
    // Loaded once, so the pointer tested is the one called.
    const TAudioTraceSink Sink = InstalledSink.load();
    if (Sink == nullptr)
        return;
    char Line[256];
    va_list Arguments;
    va_start(Arguments, Format);
    std::vsnprintf(Line, sizeof Line, Format, Arguments);
    va_end(Arguments);
    Sink(Line);
}
