#pragma once

// Files written by the Qt suites.

#include "AudBuilder.h"

#include <QByteArray>
#include <QString>

// Writes Bytes to Path, replacing what was there; false when the file cannot be opened or
// not all bytes are written.
[[nodiscard]] bool WriteFile(const QString& Path, const QByteArray& Bytes);
// The same for a name given in the file system's bytes, which need not be valid UTF-8
// (a QString cannot carry such a name).
[[nodiscard]] bool WriteNativeFile(const QByteArray& Path, const QByteArray& Bytes);

// The bytes of the AUD file Layout describes.
inline QByteArray AudBytes(const AudBuilder::TLayout& Layout)
{
    return QByteArray::fromStdString(AudBuilder::Build(Layout).Bytes);
}
