#pragma once

// The options files of the suites: a throw-away directory holding the user's config
// folder (XDG_CONFIG_HOME) and the machine-wide one (XDG_CONFIG_DIRS), set for the whole
// test process, and the INI file under each.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TOptionsFile {
public:
    // Points both variables at the directory's two folders.
    TOptionsFile();

    bool IsValid() const { return FConfig.isValid(); }
    // The user's file, which the program writes.
    QString Path() const { return FConfig.path() + QStringLiteral("/home/Tarnwick/Sonorel.ini"); }
    // The machine-wide file of an administrator's defaults.
    QString MachinePath() const { return FConfig.path() + QStringLiteral("/machine/Tarnwick/Sonorel.ini"); }

    // Writes the user's file, making its directory as needed; false when it cannot.
    bool Write(const QByteArray& Contents) const { return WriteAt(Path(), Contents); }
    // Writes the machine-wide file and, with ReadOnly, takes every write permission from
    // it and its folder, as on an installed system where root owns them.
    bool WriteMachine(const QByteArray& Contents, bool ReadOnly = true) const;
    // The bytes of the user's file; empty when there is none.
    QByteArray Read() const { return ReadAt(Path()); }
    static QByteArray ReadAt(const QString& Path);
    // Writes any file, making its directory as needed.
    static bool WriteAt(const QString& Path, const QByteArray& Contents);
    // Removes both files and their folders.
    void Remove() const;

private:
    QTemporaryDir FConfig;
};
