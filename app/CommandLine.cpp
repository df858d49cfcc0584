#include "app/CommandLine.h"

QString CommandLineFileName(const QStringList& Arguments, const QString& ProgramDir)
{
    QString Name = Arguments.join(u' ');
    const qsizetype LastSlash = Name.lastIndexOf(u'/');
    const qsizetype LastDot = Name.lastIndexOf(u'.');
    if (LastDot <= LastSlash) // no "." at all, or only in the directory part
        Name += QStringLiteral(".aud");
    if (LastSlash < 0)
        Name.prepend(ProgramDir + u'/');
    return Name;
}
