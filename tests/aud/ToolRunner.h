/*
 * RunTool blocks until the program exits or two minutes pass, and returns a TToolRun.
 */
#pragma once

// Runs a program to its end and keeps what it printed.

#include <QProcess>
#include <QStringList>

struct TToolRun {
    bool Finished = false;
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

inline TToolRun RunTool(const QString& Program, const QStringList& Arguments)
{
    QProcess Process;
    Process.start(Program, Arguments);
    TToolRun Run;
    // False after a failed start, a timeout or a crash; ExitCode means something only when this is
    // true.
    Run.Finished = Process.waitForFinished(120000) && Process.exitStatus() == QProcess::NormalExit;
    Run.ExitCode = Process.exitCode();
    Run.Out = Process.readAllStandardOutput();
    Run.Err = Process.readAllStandardError();
    return Run;
}
