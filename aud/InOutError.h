#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

// Raised when reading or positioning a sound file fails. Reading at the end of a
// file is not an error: it is a short read.
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every message about a sound file the system refused has one shape, a sentence with
// the file's name in quotes and the system's reason:
//     Cannot read the sound file "intro.aud": Is a directory.
// Action is the verb ("open", "read", "position"), Error the errno value.
inline std::string SoundFileErrorText(const std::string& Action, const std::string& Path, int Error)
{
    return "Cannot " + Action + " the sound file \"" + Path + "\": " + std::generic_category().message(Error) + ".";
}
