/*
 * Open hands the device the static Callback with the recorder's own address as instance data, so
 * the object must neither move nor die while the device can still call back. Write queues sound
 * from storage the recorder owns, and Callback turns the resulting messages into one
 * space-separated log. FLock guards that log and the caller flag, since callbacks may come from
 * another thread; Log, OnCallerThread and WaitFor read under the same lock.
 */
#pragma once

// Opens a device of the active backend and records its callbacks as text:
// "open", "done <index>", "failed", "close" (index = position of the header in the recorder's array).
// A hook may run inside the callback, after the message has been recorded.

#include "audio/WaveOut.h"

#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TDeviceRecorder {
public:
    std::array<WAVEHDR, 8> Headers{};
    std::array<std::vector<char>, 8> Data;
    HWAVEOUT Device = nullptr;
    std::function<void(TDeviceRecorder&, UINT, WAVEHDR*)> Hook;

    MMRESULT Open(WORD Bits = 16, WORD Channels = 1, DWORD Rate = 22050)
    {
        WAVEFORMATEX Format{};
        Format.wFormatTag = WAVE_FORMAT_PCM;
        Format.nChannels = Channels;
        Format.nSamplesPerSec = Rate;
        Format.wBitsPerSample = Bits;
        // 16-bit mono gives 16 / 8 * 1 = 2 bytes a frame, hence 44100 bytes a second at 22050 Hz.
        Format.nBlockAlign = static_cast<WORD>(Bits / 8 * Channels);
        Format.nAvgBytesPerSec = Format.nBlockAlign * Rate;
        // Set before the open, because the open message may arrive before waveOutOpen returns.
        FCaller = std::this_thread::get_id();
        return waveOutOpen(&Device, WAVE_MAPPER, &Format, reinterpret_cast<DWORD_PTR>(&Callback),
                           reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
    }

    // Prepares header Index with Length bytes of the given value, and writes it; Last
    // marks it as the playback's last buffer.
    MMRESULT Write(int Index, DWORD Length, char Value = 0, bool Last = false)
    {
        // Refilling may move or overwrite the bytes, so Index must not still be queued on the
        // device.
        Data[Index].assign(Length, Value);
        WAVEHDR& Header = Headers[Index];
        Header = WAVEHDR{};
        Header.lpData = Data[Index].data();
        Header.dwBufferLength = Length;
        waveOutPrepareHeader(Device, &Header, sizeof(WAVEHDR));
        if (Last)
            Header.dwFlags |= WHDR_LASTBUFFER;
        return waveOutWrite(Device, &Header, sizeof(WAVEHDR));
    }

    std::string Log() const
    {
        std::lock_guard Lock(FLock);
        return FLog;
    }

    bool OnCallerThread() const
    {
        std::lock_guard Lock(FLock);
        return FOnCaller;
    }

    // Searches the whole log, so text recorded before the call counts too; returns false on
    // timeout.
    bool WaitFor(const std::string& Text, std::chrono::milliseconds Timeout = std::chrono::seconds(10))
    {
        std::unique_lock Lock(FLock);
        return FChanged.wait_for(Lock, Timeout, [&] { return FLog.find(Text) != std::string::npos; });
    }

private:
    static void Callback(HWAVEOUT, UINT Msg, DWORD_PTR Instance, DWORD_PTR Param1, DWORD_PTR)
    {
        auto* Self = reinterpret_cast<TDeviceRecorder*>(Instance);
        auto* Header = reinterpret_cast<WAVEHDR*>(Param1);
        {
            std::lock_guard Lock(Self->FLock);
            std::string Entry = Msg == WOM_OPEN ? "open"
                : Msg == WOM_CLOSE              ? "close"
                : Msg == WOM_FAILED             ? "failed"
                                                : "done ";
            if (Msg == WOM_DONE) {
                // The header's distance from the array start is its index: &Headers[2] gives "done
                // 2".
                Entry += std::to_string(Header - Self->Headers.data());
                // A finished header must be marked done and no longer queued; otherwise the entry
                // shows it.
                if ((Header->dwFlags & WHDR_DONE) == 0 || (Header->dwFlags & WHDR_INQUEUE) != 0)
                    Entry += "(flags!)";
            }
            if (!Self->FLog.empty())
                Self->FLog += ' ';
            Self->FLog += Entry;
            Self->FOnCaller = Self->FOnCaller || std::this_thread::get_id() == Self->FCaller;
            Self->FChanged.notify_all();
        }
        // Runs with FLock released, so a hook can call Log or WaitFor without deadlocking.
        if (Self->Hook)
            Self->Hook(*Self, Msg, Header);
    }

    mutable std::mutex FLock;
    std::condition_variable FChanged;
    std::string FLog;
    std::thread::id FCaller;
    bool FOnCaller = false;
};
