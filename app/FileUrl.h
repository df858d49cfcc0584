#pragma once

#include <QByteArray>
#include <QString>

class QUrl;

// Local files as URLs (drops, the desktop's sound menu), in the system's bytes both ways:
// a file name need not be valid UTF-8, and its bytes travel as the URL's percent-encoding.
// (QUrl::toLocalFile and QUrl::fromLocalFile go through UTF-8 and lose such names.)

// The bytes of the local file Url names: its path with the percent-encoding undone byte
// for byte. Empty when Url names no local file (another scheme, another host, no path).
QByteArray LocalFileOfUrl(const QUrl& Url);

// The file:// URL of the local file Path, made absolute against the current folder,
// fully percent-encoded.
QString UrlOfLocalFile(const QByteArray& Path);
