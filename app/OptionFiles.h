#pragma once

#include <string>
#include <string_view>

// Where the two options are stored, and reading one of them, in plain C++: the program
// file reads them before Qt is loaded (app/main.cpp), and the options store
// (Settings.h) reads them through these, so that both read them alike.
//
// The options live in INI files named Tarnwick/Sonorel.ini: the user's own under
// XDG_CONFIG_HOME (~/.config when it is not set), read over the machine-wide one under
// the first folder of XDG_CONFIG_DIRS (/etc/xdg when it is not set).

std::string UserOptionsFile();
std::string MachineOptionsFile();

// A stored option as found: the user's file is looked at first; a file that cannot be
// read, or does not hold the value, counts as not holding it.
struct TOptionValue {
    enum TState {
        Missing,   // in neither file
        Integer,   // Number holds it
        NotInteger // Text is not a decimal integer
    };
    TState State = Missing;
    long long Number = 0;
    std::string Path; // the file it was found in
    std::string Text; // as the file has it
};

TOptionValue ReadOptionValue(std::string_view Name);

// Exactly 1 reads as on; a missing value or any other integer gives Default. Nothing for
// a value that is not an integer (the store reports it, Settings.h).
enum class TOptionSwitch {
    Off,
    On,
    Unreadable
};
TOptionSwitch ReadOptionSwitch(std::string_view Name, bool Default);
