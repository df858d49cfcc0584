#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <stdexcept>

// Raised by the settings store when a stored value cannot be read or written.
class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The two options live machine-wide, shared by every user: an INI file found through
// QSettings' system scope (organisation "Tarnwick", application "Sonorel"), that is
// under the first directory of XDG_CONFIG_DIRS, /etc/xdg by default. Every call opens
// the store, does its one operation and closes it again; nothing is cached, so the last
// writer wins.

// The option Name: exactly 1 reads as on, a missing value or any other integer gives
// Default. A value that is not an integer raises "Invalid data type for '<Name>'".
bool ReadSetting(const QString& Name, bool Default);

// Stores Option as 1 or 0 under Name. Raises "Failed to set data for '<Name>'" when the
// store cannot be written.
void WriteSetting(const QString& Name, bool Option);

// One option to store: its name and its value.
struct TSettingValue {
    QString Name;
    bool Option;
};

// Stores each option as WriteSetting does, with a single save of the file. When the file
// already holds every value as that very number, nothing is written: saving locks and
// flushes the file to disk twice over, the longest step of a short run of the program.
// Returns "Failed to set data for '<Name>'" for each option that could not be stored.
QStringList WriteSettings(std::initializer_list<TSettingValue> Options);
