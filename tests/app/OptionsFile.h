#pragma once

// The machine-wide options file of the suites: a throw-away directory that stands as the
// first of XDG_CONFIG_DIRS for the whole test process, and the INI file under it.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TOptionsFile {
public:
    // Points XDG_CONFIG_DIRS at the directory; call before the first use of QSettings.
    TOptionsFile();

    bool IsValid() const { return FConfig.isValid(); }
    QString Path() const { return FConfig.path() + QStringLiteral("/Tarnwick/Sonorel.ini"); }

    // Writes the file, making its directory as needed; false when it cannot.
    bool Write(const QByteArray& Contents) const;
    // The file's bytes; empty when there is none.
    QByteArray Read() const;
    // Removes the file and its directory.
    void Remove() const;

private:
    QTemporaryDir FConfig;
};
