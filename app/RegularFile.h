#pragma once

#include <QByteArray>
#include <QString>

// Reads a small file that must be a regular one. Anything else found under the name (a
// FIFO, a device, a directory) is never opened for reading: opening a FIFO blocks until a
// writer comes, and a device may do something on open.
struct TRegularFileRead {
    enum TState {
        Missing,   // nothing under the name (or a folder on the way is missing)
        Read,      // Bytes holds the whole file
        Unreadable // not a regular file, no permission, too large or a read error
    };
    TState State = Missing;
    QByteArray Bytes;
};

// Files above this size are taken as unreadable rather than loaded whole; the options
// store saves no file larger, so that what it saves it can read back.
inline constexpr qint64 MaxRegularFileSize = 1 << 20;

TRegularFileRead ReadRegularFile(const QString& Path);
