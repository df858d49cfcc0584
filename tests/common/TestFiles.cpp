/*
 * Replaces a file's contents in one attempt, reporting a short write as false.
 */
#include "TestFiles.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

bool WriteFile(const QString& Path, const QByteArray& Bytes)
{
    QFile File(Path);
    return File.open(QIODevice::WriteOnly | QIODevice::Truncate) && File.write(Bytes) == Bytes.size() && File.flush();
}

bool WriteNativeFile(const QByteArray& Path, const QByteArray& Bytes)
{
    const int Handle = ::open(Path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (Handle < 0)
        return false;
    const bool Written = ::write(Handle, Bytes.constData(), Bytes.size()) == Bytes.size();
    // Closing comes first because && would otherwise skip it after a failed write and leak the
    // handle.
    return ::close(Handle) == 0 && Written;
}
