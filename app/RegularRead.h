#pragma once

#include <cstdint>
#include <string>

// Reads a small file that must be a regular one. Anything else found under the name (a
// FIFO, a device, a directory) is never opened for reading: opening a FIFO blocks until a
// writer comes, and a device may do something on open.
//
// Plain C++: the program file reads the options with it before Qt is loaded. The options
// store's own reading (ReadRegularFile in RegularFile.h) words the reasons.
struct TRegularBytes {
    enum TState {
        Missing,   // nothing under the name (or a folder on the way is missing)
        Read,      // Bytes holds the whole file
        Unreadable // not a regular file, no permission, too large or a read error
    };
    enum TWhy {
        SystemError, // Error holds the system's error number
        NotRegular,  // Directory tells whether it is a folder
        TooLarge
    };
    TState State = Missing;
    std::string Bytes;
    TWhy Why = SystemError;
    int Error = 0;
    bool Directory = false;
};

// Files above this size are taken as unreadable rather than loaded whole; no file larger
// is written either, so that what is saved can be read back.
inline constexpr std::int64_t MaxRegularFileSize = 1 << 20;

TRegularBytes ReadRegularBytes(const std::string& Path);
