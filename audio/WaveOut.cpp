/*
 * Implements the waveOut calls as a thin layer over TWaveDevice. Each call checks its arguments
 * and the header's flags, then forwards to the device, which the handle points to directly. A
 * header goes through prepare, write, completion and unprepare, and the flags kept here refuse
 * steps out of that order. The handle owns the device from a successful open until waveOutClose
 * deletes it.
 */
#include "audio/WaveOut.h"

#include "audio/WaveBackend.h"

#include <memory>
#include <utility>

namespace {

// A larger size than this structure passes; a smaller one is refused.
bool ValidHeader(const WAVEHDR* Header, UINT HeaderSize) { return Header != nullptr && HeaderSize >= sizeof(WAVEHDR); }

// Why the last open on this thread failed.
thread_local std::string OpenError;

// A reason in words for a failed open whose backend gave none.
std::string ResultText(MMRESULT Result)
{
    switch (Result) {
    case WAVERR_BADFORMAT:
        return "the sound device does not take this sample format";
    case MMSYSERR_NOMEM:
        return "out of memory";
    default:
        return "the sound device could not be opened";
    }
}

} // namespace

void SetWaveOutOpenError(std::string Text) { OpenError = std::move(Text); }

std::string waveOutOpenErrorText() { return OpenError; }

MMRESULT waveOutOpen(HWAVEOUT* Device, UINT DeviceId, const WAVEFORMATEX* Format, DWORD_PTR Callback,
                     DWORD_PTR Instance, DWORD Flags)
{
    return waveOutOpenNamed(Device, DeviceId, Format, Callback, Instance, Flags, nullptr);
}

MMRESULT waveOutOpenNamed(HWAVEOUT* Device, UINT DeviceId, const WAVEFORMATEX* Format, DWORD_PTR Callback,
                          DWORD_PTR Instance, DWORD Flags, const char* StreamName)
{
    // Cleared first, so that a reason left by an earlier open on this thread is not taken for this
    // one's.
    OpenError.clear();
    if (Device == nullptr || Format == nullptr || Callback == 0)
        return MMSYSERR_INVALPARAM;
    if (DeviceId != WAVE_MAPPER && DeviceId != 0)
        return MMSYSERR_BADDEVICEID;
    // WAVE_ALLOWSYNC is accepted and ignored; a callback function is the one way of notification
    // taken.
    if ((Flags & ~WAVE_ALLOWSYNC) != CALLBACK_FUNCTION)
        return MMSYSERR_INVALFLAG;
    std::unique_ptr<TWaveDevice> Opened;
    const MMRESULT Result = ActiveWaveBackend().OpenNamed(*Format, StreamName != nullptr ? StreamName : "",
                                                          reinterpret_cast<TWaveOutProc>(Callback), Instance, Opened);
    if (Result == MMSYSERR_NOERROR) {
        *Device = Opened.release();
        // A backend may have noted a reason and still succeeded; success leaves no text.
        OpenError.clear();
    } else if (OpenError.empty()) {
        OpenError = ResultText(Result);
    }
    return Result;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT Device, WAVEHDR* Header, UINT HeaderSize)
{
    if (Device == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (!ValidHeader(Header, HeaderSize))
        return MMSYSERR_INVALPARAM;
    // Preparing twice succeeds without telling the device again, so its Prepare and Unprepare
    // calls stay paired.
    if ((Header->dwFlags & WHDR_PREPARED) != 0)
        return MMSYSERR_NOERROR;
    const MMRESULT Result = Device->Prepare(Header);
    if (Result == MMSYSERR_NOERROR)
        Header->dwFlags |= WHDR_PREPARED;
    return Result;
}

MMRESULT waveOutWrite(HWAVEOUT Device, WAVEHDR* Header, UINT HeaderSize)
{
    if (Device == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (!ValidHeader(Header, HeaderSize))
        return MMSYSERR_INVALPARAM;
    if ((Header->dwFlags & WHDR_PREPARED) == 0)
        return WAVERR_UNPREPARED;
    if ((Header->dwFlags & WHDR_INQUEUE) != 0)
        return WAVERR_STILLPLAYING;
    const DWORD Flags = Header->dwFlags;
    // The flags change before the call because the buffer may finish, and its callback run, before
    // Write returns. Setting them afterwards could overwrite what the completion did to the
    // header.
    Header->dwFlags = (Flags | WHDR_INQUEUE) & ~WHDR_DONE;
    const MMRESULT Result = Device->Write(Header);
    // A refused header gets its former flags back, so it is still prepared and can be written
    // again. After a success the header is not touched here.
    if (Result != MMSYSERR_NOERROR)
        Header->dwFlags = Flags;
    return Result;
}

std::string waveOutErrorText(HWAVEOUT Device) { return Device == nullptr ? std::string() : Device->ErrorText(); }

MMRESULT waveOutGetPosition(HWAVEOUT Device, std::uint64_t* Bytes)
{
    if (Device == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (Bytes == nullptr)
        return MMSYSERR_INVALPARAM;
    *Bytes = Device->PlayedBytes();
    return MMSYSERR_NOERROR;
}

DWORD waveOutQueueHint(HWAVEOUT Device) { return Device == nullptr ? 0 : Device->QueueHint(); }

MMRESULT waveOutPause(HWAVEOUT Device) { return Device == nullptr ? MMSYSERR_INVALHANDLE : Device->Pause(); }

MMRESULT waveOutRestart(HWAVEOUT Device) { return Device == nullptr ? MMSYSERR_INVALHANDLE : Device->Restart(); }

MMRESULT waveOutReset(HWAVEOUT Device) { return Device == nullptr ? MMSYSERR_INVALHANDLE : Device->Reset(); }

MMRESULT waveOutUnprepareHeader(HWAVEOUT Device, WAVEHDR* Header, UINT HeaderSize)
{
    if (Device == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (!ValidHeader(Header, HeaderSize))
        return MMSYSERR_INVALPARAM;
    // A queued header is still in use by the device, so it has to finish or be reset first.
    if ((Header->dwFlags & WHDR_INQUEUE) != 0)
        return WAVERR_STILLPLAYING;
    // A header that was not prepared is accepted, and the device hears nothing of it.
    if ((Header->dwFlags & WHDR_PREPARED) != 0) {
        Device->Unprepare(Header);
        Header->dwFlags &= ~WHDR_PREPARED;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT Device)
{
    if (Device == nullptr)
        return MMSYSERR_INVALHANDLE;
    // Close does not drop queued buffers itself: the caller lets them finish or calls waveOutReset
    // first.
    if (Device->Busy())
        return WAVERR_STILLPLAYING;
    Device->Close();
    // Close returns after the last callback, so nothing refers to the device any more and the
    // handle ends here.
    delete Device;
    return MMSYSERR_NOERROR;
}
