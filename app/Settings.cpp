#include "app/Settings.h"

#include "app/IniText.h"
#include "app/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString FileInFolder = QStringLiteral("/Tarnwick/Sonorel.ini");

// How long a close waits for another instance that is storing its options.
constexpr int LockWaitMs = 10000;

ERegistryException StoreError(const char* Format, const QString& Name)
{
    return ERegistryException(QString::fromUtf8(Format).arg(Name).toStdString());
}

// An integer is written in decimal digits with an optional sign.
bool ToInteger(const QByteArray& Text, qlonglong& Number)
{
    bool Ok = false;
    Number = Text.toLongLong(&Ok, 10);
    return Ok;
}

} // namespace

QString UserOptionsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + FileInFolder;
}

QString MachineOptionsPath()
{
    const QString First = qEnvironmentVariable("XDG_CONFIG_DIRS").section(u':', 0, 0);
    return (First.isEmpty() ? QStringLiteral("/etc/xdg") : First) + FileInFolder;
}

bool ReadSetting(const QString& Name, bool Default)
{
    for (const QString& Path : {UserOptionsPath(), MachineOptionsPath()}) {
        const TRegularFileRead File = ReadRegularFile(Path);
        if (File.State != TRegularFileRead::Read)
            continue;
        const std::optional<QByteArray> Value = IniValue(File.Bytes, Name);
        if (!Value)
            continue;
        qlonglong Number = 0;
        if (!ToInteger(*Value, Number))
            throw StoreError("Invalid data type for '%1'", Name);
        return Number == 1 ? true : Default;
    }
    return Default;
}

void WriteSetting(const QString& Name, bool Option)
{
    const QString Path = UserOptionsPath();
    // A file that already holds the value is left alone, without taking the lock: a close
    // that changed nothing then costs no flush to disk, the longest step of a short run.
    // Another instance storing at this moment changes nothing here either: the value was
    // there when we looked, as if we had stored it just before.
    const TRegularFileRead Current = ReadRegularFile(Path);
    if (Current.State == TRegularFileRead::Read
        && WithIniValue(Current.Bytes, Name, Option ? "1" : "0") == Current.Bytes)
        return;
    if (!QDir().mkpath(QFileInfo(Path).path()))
        throw StoreError("Failed to set data for '%1'", Name);
    // Read, change and replace under the lock, so that a value another instance stored
    // between our read and our rename is not written back with its old value.
    QLockFile Lock(Path + QStringLiteral(".lock"));
    if (!Lock.tryLock(LockWaitMs))
        throw StoreError("Failed to set data for '%1'", Name);
    const TRegularFileRead Old = ReadRegularFile(Path);
    // A file that cannot be read cannot be changed without losing what it holds.
    if (Old.State == TRegularFileRead::Unreadable)
        throw StoreError("Failed to set data for '%1'", Name);
    const QByteArray New = WithIniValue(Old.Bytes, Name, Option ? "1" : "0");
    if (Old.State == TRegularFileRead::Read && New == Old.Bytes)
        return;
    // A file the store could not read back would lose every value at the next start.
    if (New.size() > MaxRegularFileSize)
        throw StoreError("Failed to set data for '%1'", Name);
    // QSaveFile writes a new file in the same folder, syncs it and renames it over the
    // old one; on any failure the old file stays as it was. Unbuffered, so that a write
    // that fails (a full disk) fails here: commit() would rename a file whose buffered
    // tail failed to go out.
    QSaveFile File(Path);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || File.write(New) != New.size() || !File.commit())
        throw StoreError("Failed to set data for '%1'", Name);
}
