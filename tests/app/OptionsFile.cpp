/*
 * Builds the options files under one temporary directory, with both writers going through WriteAt.
 * After a read-only WriteMachine, an ordinary user needs Remove before writing that file again.
 */
#include "OptionsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TOptionsFile::TOptionsFile()
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(FConfig.path() + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(FConfig.path() + QStringLiteral("/machine")));
}

bool TOptionsFile::WriteAt(const QString& Path, const QByteArray& Contents)
{
    // A failure here is not checked, as the open below then fails too.
    QDir().mkpath(QFileInfo(Path).path());
    QFile File(Path);
    return File.open(QIODevice::WriteOnly | QIODevice::Truncate) && File.write(Contents) == Contents.size();
}

bool TOptionsFile::WriteMachine(const QByteArray& Contents, bool ReadOnly) const
{
    if (!WriteAt(MachinePath(), Contents))
        return false;
    if (!ReadOnly)
        return true;
    // The folder keeps its execute bits so that the file inside can still be opened by path.
    const auto ReadOnlyBits = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    return QFile::setPermissions(MachinePath(), ReadOnlyBits)
        && QFile::setPermissions(QFileInfo(MachinePath()).path(),
                                 ReadOnlyBits | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

QByteArray TOptionsFile::ReadAt(const QString& Path)
{
    QFile File(Path);
    // A file that cannot be opened gives the same result as an empty one.
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

void TOptionsFile::Remove() const
{
    for (const QString& Folder : {QFileInfo(Path()).path(), QFileInfo(MachinePath()).path()}) {
        // Deleting entries needs write permission on their folder, which WriteMachine may have
        // taken away.
        QFile::setPermissions(Folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(Folder).removeRecursively();
    }
}
