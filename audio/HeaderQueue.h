#pragma once

// A first-in first-out list of headers linked through their lpNext member, which belongs
// to the device while a header is queued. Queueing never allocates. Not synchronised.

#include "audio/WaveOut.h"

class THeaderQueue {
public:
    bool Empty() const { return FHead == nullptr; }
    int Size() const { return FSize; }
    WAVEHDR* Front() const { return FHead; }

    void Push(WAVEHDR* Header)
    {
        Header->lpNext = nullptr;
        if (FTail != nullptr)
            FTail->lpNext = Header;
        else
            FHead = Header;
        FTail = Header;
        ++FSize;
    }

    WAVEHDR* Pop()
    {
        WAVEHDR* Header = FHead;
        if (Header != nullptr) {
            FHead = Header->lpNext;
            if (FHead == nullptr)
                FTail = nullptr;
            Header->lpNext = nullptr;
            --FSize;
        }
        return Header;
    }

private:
    WAVEHDR* FHead = nullptr;
    WAVEHDR* FTail = nullptr;
    int FSize = 0;
};
