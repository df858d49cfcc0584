#pragma once

// Runs a program to its end and keeps what it printed.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct TProgramRun {
    bool Finished = false; // ended by itself within the time allowed, not by a crash
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

TProgramRun RunProgram(const QString& Program, const QStringList& Arguments, int TimeoutMs = 120000);
