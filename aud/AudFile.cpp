#include "aud/AudFile.h"

#include "aud/InOutError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

TAudFile::~TAudFile() { Close(); }

bool TAudFile::Open(const std::string& Path)
{
    Close();
    // Opened non-blocking so that naming a FIFO without a writer cannot hang the
    // caller; reads are blocking again afterwards, as for any regular file.
    int Handle;
    do {
        Handle = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (Handle < 0 && errno == EINTR);
    if (Handle < 0)
        return false;
    const int StatusFlags = ::fcntl(Handle, F_GETFL);
    if (StatusFlags >= 0)
        ::fcntl(Handle, F_SETFL, StatusFlags & ~O_NONBLOCK);
    FHandle = Handle;
    FPath = Path;
    if (!FReadAhead)
        FReadAhead = std::make_unique<char[]>(ReadAheadSize);
    return true;
}

void TAudFile::Close() noexcept
{
    if (FHandle < 0)
        return;
    // Linux releases the descriptor even when close() reports EINTR, so it is never
    // retried: a retry could close a descriptor another thread has just been given.
    ::close(FHandle);
    FHandle = -1;
    FPath.clear();
    FReadAheadStart = FReadAheadEnd = 0;
}

std::size_t TAudFile::Read(void* Data, std::size_t Count)
{
    if (FHandle < 0)
        Fail("read", EBADF);
    auto* Next = static_cast<char*>(Data);
    std::size_t Done = 0;
    while (Done < Count) {
        if (FReadAheadStart == FReadAheadEnd) {
            // A request as large as the buffer gains nothing from it.
            if (Count - Done >= ReadAheadSize)
                return Done + ReadFromFile(Next + Done, Count - Done);
            FReadAheadStart = 0;
            FReadAheadEnd = ReadFromFile(FReadAhead.get(), ReadAheadSize);
            if (FReadAheadEnd == 0)
                break; // the end of the file; a later read looks again, the file may grow
        }
        const std::size_t Taken = std::min(Count - Done, FReadAheadEnd - FReadAheadStart);
        std::memcpy(Next + Done, FReadAhead.get() + FReadAheadStart, Taken);
        FReadAheadStart += Taken;
        Done += Taken;
    }
    return Done;
}

std::size_t TAudFile::ReadFromFile(char* Data, std::size_t Count)
{
    std::size_t Done = 0;
    // read() may return fewer bytes than asked before the end (pipes, signals), so
    // keep going until the count is complete or the file has ended.
    while (Done < Count) {
        const ssize_t Got = ::read(FHandle, Data + Done, Count - Done);
        if (Got > 0)
            Done += static_cast<std::size_t>(Got);
        else if (Got == 0)
            break;
        else if (errno != EINTR)
            Fail("read", errno);
    }
    return Done;
}

void TAudFile::Seek(std::int64_t Offset)
{
    if (FHandle < 0)
        Fail("position", EBADF);
    // Whatever was read ahead belongs to the old position.
    FReadAheadStart = FReadAheadEnd = 0;
    if (::lseek(FHandle, static_cast<off_t>(Offset), SEEK_SET) < 0)
        Fail("position", errno);
}

std::int64_t TAudFile::Tell() const
{
    if (FHandle < 0)
        Fail("position", EBADF);
    const off_t Position = ::lseek(FHandle, 0, SEEK_CUR);
    if (Position < 0)
        Fail("position", errno);
    // The bytes read ahead and not yet handed out lie before the descriptor's position.
    return static_cast<std::int64_t>(Position) - static_cast<std::int64_t>(FReadAheadEnd - FReadAheadStart);
}

std::int64_t TAudFile::Size() const
{
    struct stat Status { };
    if (FHandle < 0)
        Fail("examine", EBADF);
    if (::fstat(FHandle, &Status) != 0)
        Fail("examine", errno);
    return static_cast<std::int64_t>(Status.st_size);
}

void TAudFile::Fail(const char* Action, int Error) const
{
    if (FHandle < 0)
        throw EInOutError(std::string("Cannot ") + Action + " the sound file: no file is open.");
    throw EInOutError(SoundFileErrorText(Action, FPath, Error));
}
