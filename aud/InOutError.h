#pragma once

#include <stdexcept>

// Raised when reading or positioning a sound file fails. Reading at the end of a
// file is not an error: it is a short read.
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
