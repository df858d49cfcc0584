#pragma once

#include <QString>

#include <stdexcept>

// Raised by the settings store when a stored value cannot be read or written. Its text is
// a fixed first line naming the value and, beneath it, the file concerned and the reason
// ("<path>: No space left on device").
class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The two options (read through OptionFiles.h, which the program file also uses before
// Qt is loaded) live in INI files named Tarnwick/Sonorel.ini: the user's own, under
// XDG_CONFIG_HOME (~/.config by default), read over the machine-wide one under the first
// directory of XDG_CONFIG_DIRS (/etc/xdg by default), where an administrator may put
// defaults for everybody. Writes go to the user's file only. Every call reads the files
// afresh; nothing is cached. Only regular files are ever opened: anything else under the
// name counts as an unreadable file.

// The user's options file and the machine-wide one.
QString UserOptionsPath();
QString MachineOptionsPath();

// The option Name, from the user's file if it holds it, else from the machine-wide one:
// exactly 1 reads as on, a missing value (or a file that cannot be read) or any other
// integer gives Default. A value that is not an integer raises "Invalid data type for
// '<Name>'".
bool ReadSetting(const QString& Name, bool Default);

// Stores Option as 1 or 0 under Name in the user's file, which is replaced whole (a new
// file written beside it, synced and renamed over it) while a lock file keeps other
// instances out; what they stored meanwhile under other names is kept. Raises "Failed to
// set data for '<Name>'" when the value cannot be stored, also when the file would grow
// past the size that is read (MaxRegularFileSize); the file is then as it was.
void WriteSetting(const QString& Name, bool Option);
