#pragma once

// The wave output device on the sound server (PulseAudio, or PipeWire through its
// PulseAudio service), through libpulse's threaded main loop.
//
// Each open device is one playback stream at the requested format on the default sink,
// with a main loop thread of its own. Written buffers are handed to the server as it asks
// for data; a buffer is reported finished once the server's playback clock has passed its
// last byte, and the last buffers by a drain, so the end of a sound is never cut off and
// the reports follow what is heard. Pause corks the stream, restart uncorks it, reset
// flushes it. Reports go through the backend's completion thread, never from the main loop
// thread, so a callback may reset, close and open devices without deadlocking.
//
// When nothing listens, or the format is none the server takes, open fails at once; when
// the server refuses the stream or does not answer, the device reports WOM_FAILED. When
// the server goes away
// during playback, the device goes on "playing" into nothing at the format's rate, so the
// owner's playback ends the normal way instead of waiting for ever.

#include "audio/WaveBackend.h"

#include <memory>

class TCompletionThread;

class TPulseWaveBackend final : public TWaveBackend {
public:
    TPulseWaveBackend();
    ~TPulseWaveBackend() override;

    // Returns at once: the connection to the server and the stream's creation go on on
    // the device's main loop thread, and written buffers wait for them. A server that
    // fails, or does not answer within 5 seconds, is reported with WOM_FAILED.
    MMRESULT Open(const WAVEFORMATEX& Format, TWaveOutProc Callback, DWORD_PTR Instance,
                  std::unique_ptr<TWaveDevice>& Device) override;
    // The stream carries StreamName as its media name (the program's name when empty), and
    // the program's name, icon and the "music" role, so that the desktop's volume mixer
    // shows who plays what.
    MMRESULT OpenNamed(const WAVEFORMATEX& Format, const std::string& StreamName, TWaveOutProc Callback,
                       DWORD_PTR Instance, std::unique_ptr<TWaveDevice>& Device) override;

private:
    std::shared_ptr<TCompletionThread> FCompletion;
};
