#pragma once

// The device's trace lines (audio/Trace.h), kept while a test listens: install
// KeepTraceLine with SetAudioTraceSink, and take what came with TakeTraceLines.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

inline std::mutex TraceLock;
inline std::vector<std::string> TraceLines;

inline void KeepTraceLine(const char* Line)
{
    std::lock_guard Lock(TraceLock);
    TraceLines.emplace_back(Line);
}

inline std::vector<std::string> TakeTraceLines()
{
    std::lock_guard Lock(TraceLock);
    return std::exchange(TraceLines, {});
}
