#include "OptionsFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

TOptionsFile::TOptionsFile() { qputenv("XDG_CONFIG_DIRS", QFile::encodeName(FConfig.path())); }

bool TOptionsFile::Write(const QByteArray& Contents) const
{
    QDir().mkpath(FConfig.path() + QStringLiteral("/Tarnwick"));
    QFile File(Path());
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate) || File.write(Contents) != Contents.size())
        return false;
    File.flush();
    // QSettings keeps files it has read and rereads one only when its size or time has
    // changed; cases that write files of equal size within a millisecond would read
    // the old one. A time of its own for every write tells them apart.
    static int Writes = 0;
    return File.setFileTime(QDateTime::currentDateTimeUtc().addSecs(++Writes), QFileDevice::FileModificationTime);
}

QByteArray TOptionsFile::Read() const
{
    QFile File(Path());
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

void TOptionsFile::Remove() const { QDir(FConfig.path() + QStringLiteral("/Tarnwick")).removeRecursively(); }
