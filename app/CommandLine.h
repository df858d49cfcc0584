#pragma once

#include <QString>
#include <QStringList>

// The sound file named on the command line. The arguments are joined with single
// blanks, so a name with blanks given without quotes comes back whole. ".aud" is
// appended when the name has no extension (the text from the last "." after the last
// "/"; a final "." counts as one), and a name without any "/" is taken from the
// program's own directory rather than the current one. A name with a directory part,
// relative or not, is left as it is.
QString CommandLineFileName(const QStringList& Arguments, const QString& ProgramDir);
