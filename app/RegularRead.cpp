/*
 * Reads a whole file in two steps: ReadRegularBytes checks the name and opens it, then ReadOpen
 * checks the open descriptor and reads to the end. Each failure is built as a fresh result by the
 * small helpers, so bytes already read are dropped and Bytes is filled only when State is Read.
 */
#include "app/RegularRead.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ENOTDIR comes when a folder on the way is a file, so "a/b" with a plain file "a" counts as
// missing.
bool IsMissing(int Error) { return Error == ENOENT || Error == ENOTDIR; }

TRegularBytes UnreadableBy(int Error)
{
    TRegularBytes Result;
    Result.State = TRegularBytes::Unreadable;
    Result.Error = Error;
    return Result;
}

// A stat or an open that failed: nothing there, or something that cannot be read.
TRegularBytes FailedWith(int Error) { return IsMissing(Error) ? TRegularBytes() : UnreadableBy(Error); }

TRegularBytes Unreadable(TRegularBytes::TWhy Why, mode_t Mode = 0)
{
    TRegularBytes Result;
    Result.State = TRegularBytes::Unreadable;
    Result.Why = Why;
    Result.Directory = S_ISDIR(Mode);
    return Result;
}

TRegularBytes ReadOpen(int Descriptor)
{
    struct stat Status { };
    if (::fstat(Descriptor, &Status) != 0)
        return UnreadableBy(errno);
    if (!S_ISREG(Status.st_mode))
        return Unreadable(TRegularBytes::NotRegular, Status.st_mode);
    if (Status.st_size > MaxRegularFileSize)
        return Unreadable(TRegularBytes::TooLarge);
    TRegularBytes Result;
    char Buffer[4096];
    for (;;) {
        const ssize_t Count = ::read(Descriptor, Buffer, sizeof Buffer);
        if (Count < 0 && errno == EINTR)
            continue;
        if (Count < 0)
            return UnreadableBy(errno);
        // The size from fstat is not enough, as the file may grow while it is read. Exactly
        // 1048576 bytes pass; one more is refused.
        if (static_cast<std::int64_t>(Result.Bytes.size()) + Count > MaxRegularFileSize)
            return Unreadable(TRegularBytes::TooLarge);
        if (Count == 0) {
            Result.State = TRegularBytes::Read;
            return Result;
        }
        Result.Bytes.append(Buffer, static_cast<std::size_t>(Count));
    }
}

} // namespace

TRegularBytes ReadRegularBytes(const std::string& Path)
{
    struct stat Status { };
    if (::stat(Path.c_str(), &Status) != 0)
        return FailedWith(errno);
    if (!S_ISREG(Status.st_mode))
        return Unreadable(TRegularBytes::NotRegular, Status.st_mode);
    // Non-blocking, and checked again on the open descriptor: something swapped in under
    // the name since the stat is still neither waited for nor read.
    const int Descriptor = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (Descriptor < 0)
        return FailedWith(errno);
    // ReadOpen leaves the descriptor open on each of its returns, so this one close serves them
    // all.
    TRegularBytes Result = ReadOpen(Descriptor);
    ::close(Descriptor);
    return Result;
}
