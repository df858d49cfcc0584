#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A sound file open for reading, byte-addressed. Other programs may go on reading and
// writing the file while it is open. Reads and seeks that fail raise EInOutError; a
// read at the end of the file returns fewer bytes and is no error.
class TAudFile {
public:
    TAudFile() = default;
    ~TAudFile();
    TAudFile(const TAudFile&) = delete;
    TAudFile& operator=(const TAudFile&) = delete;

    // Opens an existing file for reading; false when it cannot be opened, with errno
    // telling why. A file that was open before is closed first.
    bool Open(const std::string& Path);
    // Closes the file, ignoring every error; does nothing when none is open.
    void Close() noexcept;
    bool IsOpen() const { return FHandle >= 0; }

    // Reads up to Count bytes; returns how many arrived (fewer only at the end).
    std::size_t Read(void* Data, std::size_t Count);
    // Moves the read position to Offset bytes from the start.
    void Seek(std::int64_t Offset);

private:
    [[noreturn]] void Fail(const char* Action, int Error) const;

    int FHandle = -1;
    std::string FPath;
};
