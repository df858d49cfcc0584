#pragma once

// Opens a device of the active backend and records its callbacks as text:
// "open", "done <index>", "close" (index = position of the header in the recorder's array).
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
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = Channels;
        format.nSamplesPerSec = Rate;
        format.wBitsPerSample = Bits;
        format.nBlockAlign = static_cast<WORD>(Bits / 8 * Channels);
        format.nAvgBytesPerSec = format.nBlockAlign * Rate;
        FCaller = std::this_thread::get_id();
        return waveOutOpen(&Device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(&Callback),
                           reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
    }

    // Prepares header Index with Length bytes of the given value, and writes it.
    MMRESULT Write(int Index, DWORD Length, char Value = 0)
    {
        Data[Index].assign(Length, Value);
        WAVEHDR& header = Headers[Index];
        header = WAVEHDR{};
        header.lpData = Data[Index].data();
        header.dwBufferLength = Length;
        waveOutPrepareHeader(Device, &header, sizeof(WAVEHDR));
        return waveOutWrite(Device, &header, sizeof(WAVEHDR));
    }

    std::string Log() const
    {
        std::lock_guard lock(FLock);
        return FLog;
    }

    bool OnCallerThread() const
    {
        std::lock_guard lock(FLock);
        return FOnCaller;
    }

    bool WaitFor(const std::string& Text, std::chrono::milliseconds Timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(FLock);
        return FChanged.wait_for(lock, Timeout, [&] { return FLog.find(Text) != std::string::npos; });
    }

private:
    static void Callback(HWAVEOUT, UINT Msg, DWORD_PTR Instance, DWORD_PTR Param1, DWORD_PTR)
    {
        auto* self = reinterpret_cast<TDeviceRecorder*>(Instance);
        auto* header = reinterpret_cast<WAVEHDR*>(Param1);
        {
            std::lock_guard lock(self->FLock);
            std::string entry = Msg == WOM_OPEN ? "open" : Msg == WOM_CLOSE ? "close" : "done ";
            if (Msg == WOM_DONE) {
                entry += std::to_string(header - self->Headers.data());
                if ((header->dwFlags & WHDR_DONE) == 0 || (header->dwFlags & WHDR_INQUEUE) != 0) {
                    entry += "(flags!)";
                }
            }
            if (!self->FLog.empty()) {
                self->FLog += ' ';
            }
            self->FLog += entry;
            self->FOnCaller = self->FOnCaller || std::this_thread::get_id() == self->FCaller;
            self->FChanged.notify_all();
        }
        if (self->Hook) {
            self->Hook(*self, Msg, header);
        }
    }

    mutable std::mutex FLock;
    std::condition_variable FChanged;
    std::string FLog;
    std::thread::id FCaller;
    bool FOnCaller = false;
};
