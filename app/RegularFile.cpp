#include "app/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TRegularFileRead Unreadable() { return {TRegularFileRead::Unreadable, {}}; }

bool IsMissing(int Error) { return Error == ENOENT || Error == ENOTDIR; }

} // namespace

TRegularFileRead ReadRegularFile(const QString& Path)
{
    const QByteArray Name = QFile::encodeName(Path);
    struct stat Status { };
    if (::stat(Name.constData(), &Status) != 0)
        return IsMissing(errno) ? TRegularFileRead{} : Unreadable();
    if (!S_ISREG(Status.st_mode))
        return Unreadable();
    // Non-blocking, and checked again on the open descriptor: something swapped in under
    // the name since the stat is still neither waited for nor read.
    const int Descriptor = ::open(Name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (Descriptor < 0)
        return IsMissing(errno) ? TRegularFileRead{} : Unreadable();
    TRegularFileRead Result = Unreadable();
    if (::fstat(Descriptor, &Status) == 0 && S_ISREG(Status.st_mode) && Status.st_size <= MaxRegularFileSize) {
        QByteArray Bytes;
        char Buffer[4096];
        for (;;) {
            const ssize_t Count = ::read(Descriptor, Buffer, sizeof Buffer);
            if (Count < 0 && errno == EINTR)
                continue;
            if (Count < 0 || Bytes.size() + Count > MaxRegularFileSize)
                break;
            if (Count == 0) {
                Result = {TRegularFileRead::Read, Bytes};
                break;
            }
            Bytes.append(Buffer, Count);
        }
    }
    ::close(Descriptor);
    return Result;
}
