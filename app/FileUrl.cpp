#include "app/FileUrl.h"

#include <QDir>
#include <QFile>
#include <QUrl>

QByteArray LocalFileOfUrl(const QUrl& Url)
{
    if (!Url.isLocalFile())
        return {};
    const QString Host = Url.host();
    if (!Host.isEmpty() && Host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0)
        return {};
    // The encoded path keeps every %XX as it came, also those that are not UTF-8.
    return QByteArray::fromPercentEncoding(Url.path(QUrl::FullyEncoded).toLatin1());
}

QString UrlOfLocalFile(const QByteArray& Path)
{
    QByteArray Absolute = Path;
    if (!Absolute.startsWith('/'))
        Absolute.prepend(QFile::encodeName(QDir::currentPath()) + '/');
    // The characters a URL's path may carry as they are stay as they are.
    return QStringLiteral("file://") + QString::fromLatin1(Absolute.toPercentEncoding("/!$&'()*+,;=:@"));
}
