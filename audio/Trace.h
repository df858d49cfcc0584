#pragma once

// The wave output layer's own trace: what the device decides (the connection, the drain
// of the last buffer, underflows, a lost server) and every error it meets, as one line of
// text per event. Off until the owner installs a sink; then each event is formatted into
// a short line on the thread where it happens (often the device's main loop thread, with
// its lock held) and handed to the sink, which must not call into this layer.
//
// The layer has no logging of its own: the program routes the lines into its log
// category, tests count them.

// Receives one line, without a line end. May be called from any thread at any time while
// installed, also from several threads at once.
using TAudioTraceSink = void (*)(const char* Line);

// Installs Sink process-wide (nullptr: tracing off). A line being delivered while the
// sink changes may still reach the old one.
void SetAudioTraceSink(TAudioTraceSink Sink);

// True while a sink is installed: callers may skip preparing a line's arguments.
bool AudioTraceOn();

// Formats the line as printf does (at most 255 characters kept) and hands it to the
// installed sink; does nothing, and allocates nothing, when none is installed.
void AudioTrace(const char* Format, ...) __attribute__((format(printf, 1, 2)));

// Until the program's log exists: HoldAudioTrace installs a sink that keeps the lines
// (the first few hundred) in memory, and ReleaseAudioTrace hands what was kept to Sink,
// in order, and installs it (nullptr: the kept lines are dropped and tracing is off).
// A line traced during the release is neither lost nor handed over twice.
void HoldAudioTrace();
void ReleaseAudioTrace(TAudioTraceSink Sink);
