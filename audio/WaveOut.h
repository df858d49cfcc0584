#pragma once

// The wave output operations the player is written against, with the names, structures
// and result codes of the classic waveOut interface. They are served by a backend (see
// WaveBackend.h): the sound server through libpulse, or a simulated device for tests.
//
// What every backend guarantees to its caller:
//   - the callback runs on a completion thread of the layer's own, never on the caller's
//     thread (except for buffers that waveOutReset or waveOutClose report while they are
//     themselves called from inside the callback);
//   - WOM_OPEN once, WOM_DONE once for every written buffer (length 0 included), in the
//     order of the writes, WOM_CLOSE once (on the sound server, a playback shorter than
//     the server's start-up amount of 10 ms plays, and is reported, only once its last
//     buffer carries WHDR_LASTBUFFER);
//   - no WOM_DONE while the device is paused;
//   - waveOutReset reports every queued buffer before it returns;
//   - no callback for the device after waveOutClose returns;
//   - calls made from inside the callback (reset, close, a new open) do not deadlock;
//   - the open does not wait for a sound server: a device whose server then fails to
//     answer, or refuses the stream, reports WOM_FAILED once, after WOM_OPEN, and
//     finishes no buffer from then on (reset and close work as ever).

#include <cstdint>
#include <string>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using DWORD_PTR = std::uintptr_t;
using MMRESULT = std::uint32_t;

class TWaveDevice;
using HWAVEOUT = TWaveDevice*;

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

// lpNext and reserved belong to the device while the header is prepared: the layer links
// queued headers through them, so that queueing a buffer never allocates. dwUser belongs
// to the writer.
struct WAVEHDR {
    char* lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};

// The completion routine: device, message, instance data given to waveOutOpen, first
// parameter (the header for WOM_DONE), second parameter (unused).
using TWaveOutProc = void (*)(HWAVEOUT Device, UINT Msg, DWORD_PTR Instance, DWORD_PTR Param1, DWORD_PTR Param2);

inline constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;
inline constexpr WORD WAVE_FORMAT_PCM = 1;

inline constexpr DWORD CALLBACK_FUNCTION = 0x00030000u;
inline constexpr DWORD WAVE_ALLOWSYNC = 0x0002u;

inline constexpr UINT WOM_OPEN = 0x3BB;
inline constexpr UINT WOM_CLOSE = 0x3BC;
inline constexpr UINT WOM_DONE = 0x3BD;
// A message of this layer's own: the device could not be made ready after all (its sound
// server did not answer in time, or refused the stream). At most once per device, after
// WOM_OPEN; no WOM_DONE follows but those of a reset. waveOutErrorText says why.
inline constexpr UINT WOM_FAILED = 0x7BD;

inline constexpr DWORD WHDR_DONE = 0x01;
inline constexpr DWORD WHDR_PREPARED = 0x02;
inline constexpr DWORD WHDR_INQUEUE = 0x10;
// A flag of this layer's own, set by the writer before waveOutWrite: the buffer is the
// last of the playback, and nothing follows it. The device then plays out everything
// written (on the sound server, a drain: the server's start-up threshold no longer holds
// back a short sound) and reports this buffer only once the sink has played its end.
// Buffers without it are reported by the playback clock, and the device starts no drain
// for them: a writer that falls behind only makes the sink wait for more.
inline constexpr DWORD WHDR_LASTBUFFER = 0x00010000u;

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;

// Opens the device of the active backend (WAVE_MAPPER or device 0) at the format. Only
// CALLBACK_FUNCTION is supported, optionally with WAVE_ALLOWSYNC. Does not wait for the
// sound server to answer: buffers may be written at once, and play once the device is
// ready; a device that cannot be made ready reports WOM_FAILED. Nonzero when the open
// fails at once (a format the device does not take, a connection refused at once), and
// then *Device is untouched.
MMRESULT waveOutOpen(HWAVEOUT* Device, UINT DeviceId, const WAVEFORMATEX* Format, DWORD_PTR Callback,
                     DWORD_PTR Instance, DWORD Flags);
// As waveOutOpen, under a name: the sound server lists the stream by it (its media name),
// so the desktop's volume mixer shows what plays. nullptr or "" gives the program's name;
// a backend without such a list ignores it.
MMRESULT waveOutOpenNamed(HWAVEOUT* Device, UINT DeviceId, const WAVEFORMATEX* Format, DWORD_PTR Callback,
                          DWORD_PTR Instance, DWORD Flags, const char* StreamName);
// Why the last waveOutOpen or waveOutOpenNamed on the calling thread failed, in words (the
// sound server's own text where it gave one); empty after an open that succeeded, or when
// the backend had nothing to say.
std::string waveOutOpenErrorText();
// Why the device reported WOM_FAILED, in words (the sound server's own text where it gave
// one, "no sound server answered" when none did); empty while it has not failed, and for
// an invalid handle.
std::string waveOutErrorText(HWAVEOUT Device);
// Marks a header ready for writing. Does not block.
MMRESULT waveOutPrepareHeader(HWAVEOUT Device, WAVEHDR* Header, UINT HeaderSize);
// Queues the first dwBufferLength bytes at lpData. Does not wait for playback.
MMRESULT waveOutWrite(HWAVEOUT Device, WAVEHDR* Header, UINT HeaderSize);
// A function of this layer's own: how many bytes a writer should keep written and not yet
// reported on the device, besides the buffer it is refilling, for the device to play
// without a gap (the sound server is asked to keep part of them buffered ahead of the
// sink, and the device reports a buffer a little after the sink has played it); 0 when
// any amount will do, and for an invalid handle.
DWORD waveOutQueueHint(HWAVEOUT Device);
// How far the device has played, in the form of this layer's own: *Bytes is the number of
// bytes of the written buffers that have reached the listener since the open or the last
// waveOutReset, in write order, as closely as the device knows it (on the sound server,
// its playback clock, so it may stand up to a buffer's report ahead of the reports:
// buffers are reported a little after their end has played). It never goes back, stands
// still while paused, and never passes the bytes written. Does not block beyond a short
// lock; any thread.
MMRESULT waveOutGetPosition(HWAVEOUT Device, std::uint64_t* Bytes);
// Pauses and restarts output; a paused device finishes no buffer.
MMRESULT waveOutPause(HWAVEOUT Device);
MMRESULT waveOutRestart(HWAVEOUT Device);
// Stops output and reports every queued buffer with WOM_DONE before it returns.
MMRESULT waveOutReset(HWAVEOUT Device);
// Harmless on a header that was never prepared; fails for a header still queued.
MMRESULT waveOutUnprepareHeader(HWAVEOUT Device, WAVEHDR* Header, UINT HeaderSize);
// Closes the device; fails with WAVERR_STILLPLAYING while buffers are queued. After it
// returns successfully, no callback comes for the device and the handle is invalid.
MMRESULT waveOutClose(HWAVEOUT Device);
