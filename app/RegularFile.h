#pragma once

#include "app/RegularRead.h"

#include <QByteArray>
#include <QString>

// ReadRegularBytes (RegularRead.h) for the options store: the bytes, and the reason in
// words for a message.
struct TRegularFileRead {
    enum TState {
        Missing,   // nothing under the name (or a folder on the way is missing)
        Read,      // Bytes holds the whole file
        Unreadable // not a regular file, no permission, too large or a read error
    };
    TState State = Missing;
    QByteArray Bytes;
    QString Reason; // why an unreadable file could not be read, for a message
};

TRegularFileRead ReadRegularFile(const QString& Path);

// Makes Folder and those above it as needed. Returns nothing, or why it could not.
QString MakeFolders(const QString& Folder);

// Replaces the file at Path (or the one a symbolic link there leads to) with Bytes: a new
// file named "<name>.XXXXXX" is written beside it, given the old file's permissions,
// synced and renamed over it. On any failure the new file is removed and the old one is
// as it was. Bytes above MaxRegularFileSize are refused. Returns nothing, or why the file
// could not be replaced.
QString ReplaceRegularFile(const QString& Path, const QByteArray& Bytes);

// Removes the new files of earlier replacements of Path that never reached their rename
// (their program was killed): regular files beside it named "<name>.XXXXXX" as
// ReplaceRegularFile and QSaveFile name them, last written more than OlderThanMs ago.
// Only while no replacement of Path can be under way, that is under its lock.
void RemoveAbandonedReplacements(const QString& Path, qint64 OlderThanMs);
