#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A sound file open for reading, byte-addressed. Other programs may go on reading and
// writing the file while it is open. Reads and seeks that fail raise EInOutError; a
// read at the end of the file returns fewer bytes and is no error.
//
// Reads are served from a read-ahead buffer of ReadAheadSize bytes, so that reading a
// file record by record costs one system call per buffer, not one per record. The
// buffer is allocated by the first Open and kept until destruction; Seek empties it.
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
    // The path the open file was opened by; empty when none is open.
    const std::string& Path() const { return FPath; }

    // Reads up to Count bytes; returns how many arrived (fewer only at the end).
    std::size_t Read(void* Data, std::size_t Count);
    // Moves the read position to Offset bytes from the start.
    void Seek(std::int64_t Offset);
    // The read position: where the next Read begins, in bytes from the start.
    std::int64_t Tell() const;
    // The file's size in bytes now (it may change while the file is open).
    std::int64_t Size() const;

    static constexpr std::size_t ReadAheadSize = 64 * 1024;

private:
    // Reads from the file into Data until Count bytes or the end; returns how many.
    std::size_t ReadFromFile(char* Data, std::size_t Count);
    [[noreturn]] void Fail(const char* Action, int Error) const;

    int FHandle = -1;
    std::string FPath;
    std::unique_ptr<char[]> FReadAhead;
    std::size_t FReadAheadStart = 0; // next byte to hand out
    std::size_t FReadAheadEnd = 0;   // end of the bytes read ahead
};
