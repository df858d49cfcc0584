#include "app/Settings.h"

#include "app/IniText.h"
#include "app/OptionFiles.h"
#include "app/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>

namespace {

// How long a close waits for another instance that is storing its options.
constexpr int LockWaitMs = 10000;

// The fixed first line, the value's name in place of %1, and beneath it the file and the
// reason, for the message that reports it.
ERegistryException StoreError(const char* Format, const QString& Name, const QString& Path, const QString& Reason)
{
    const QString Text = QString::fromUtf8(Format).arg(Name) + u'\n' + Path + QStringLiteral(": ") + Reason;
    return ERegistryException(Text.toStdString());
}

// A value as a message may quote it: a line of a hand-edited file can be long.
QString Quoted(const std::string& Value)
{
    constexpr qsizetype Longest = 40;
    const QString Text = QString::fromStdString(Value);
    return u'"' + (Text.size() > Longest ? Text.left(Longest) + u'\u2026' : Text) + u'"';
}

} // namespace

QString UserOptionsPath() { return QFile::decodeName(QByteArray::fromStdString(UserOptionsFile())); }

QString MachineOptionsPath() { return QFile::decodeName(QByteArray::fromStdString(MachineOptionsFile())); }

bool ReadSetting(const QString& Name, bool Default)
{
    const TOptionValue Value = ReadOptionValue(Name.toStdString());
    switch (Value.State) {
    case TOptionValue::Missing:
        return Default;
    case TOptionValue::Integer:
        return Value.Number == 1 ? true : Default;
    case TOptionValue::NotInteger:
        break;
    }
    throw StoreError("Invalid data type for '%1'", Name, QFile::decodeName(QByteArray::fromStdString(Value.Path)),
                     Quoted(Value.Text) + QStringLiteral(" is not an integer"));
}

void WriteSetting(const QString& Name, bool Option)
{
    const QString Path = UserOptionsPath();
    // A file that already holds the value is left alone, without taking the lock: a close
    // that changed nothing then costs no flush to disk, the longest step of a short run.
    // Another instance storing at this moment changes nothing here either: the value was
    // there when we looked, as if we had stored it just before.
    const std::string Key = Name.toStdString();
    const char* Text = Option ? "1" : "0";
    const TRegularFileRead Current = ReadRegularFile(Path);
    if (Current.State == TRegularFileRead::Read
        && WithIniValue(Current.Bytes.toStdString(), Key, Text) == Current.Bytes.toStdString())
        return;
    const auto Failed = [&Name](const QString& File, const QString& Reason) {
        return StoreError("Failed to set data for '%1'", Name, File, Reason);
    };
    if (const QString Reason = MakeFolders(QFileInfo(Path).path()); !Reason.isEmpty())
        throw Failed(Path, Reason);
    // Read, change and replace under the lock, so that a value another instance stored
    // between our read and our rename is not written back with its old value.
    const QString LockPath = Path + QStringLiteral(".lock");
    QLockFile Lock(LockPath);
    errno = 0;
    if (!Lock.tryLock(LockWaitMs)) {
        // Other than a lock held too long, the lock file could not be made; the system's
        // error is still in errno (a full disk, a file-size limit, no permission).
        const int Error = errno;
        if (Lock.error() == QLockFile::LockFailedError)
            throw Failed(LockPath, QStringLiteral("Held by another instance for over %1 s").arg(LockWaitMs / 1000));
        throw Failed(LockPath, Error != 0 ? qt_error_string(Error) : QStringLiteral("Cannot be made"));
    }
    // The lock keeps every other save out and is honoured for its stale time at most: a new
    // file older than that is left from a save that was killed before its rename.
    RemoveAbandonedReplacements(Path, Lock.staleLockTime());
    const TRegularFileRead Old = ReadRegularFile(Path);
    // A file that cannot be read cannot be changed without losing what it holds.
    if (Old.State == TRegularFileRead::Unreadable)
        throw Failed(Path, Old.Reason);
    const QByteArray New = QByteArray::fromStdString(WithIniValue(Old.Bytes.toStdString(), Key, Text));
    if (Old.State == TRegularFileRead::Read && New == Old.Bytes)
        return;
    // A new file is written beside the old one and renamed over it: on any failure the
    // old file stays as it was. One larger than is read back (a value added to a file
    // near the limit) is refused: it would lose every value at the next start.
    if (const QString Reason = ReplaceRegularFile(Path, New); !Reason.isEmpty())
        throw Failed(Path, Reason);
}
