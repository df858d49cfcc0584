#include "audio/Trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

std::atomic<TAudioTraceSink> InstalledSink{nullptr};

} // namespace

void SetAudioTraceSink(TAudioTraceSink Sink) { InstalledSink.store(Sink); }

bool AudioTraceOn() { return InstalledSink.load() != nullptr; }

void AudioTrace(const char* Format, ...)
{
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
