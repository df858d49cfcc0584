/*
 * Blocks until the program ends or time runs out; one still running then is killed when Process is
 * destroyed on return.
 */
#include "ProgramRun.h"

#include <QProcess>

TProgramRun RunProgram(const QString& Program, const QStringList& Arguments, int TimeoutMs)
{
    QProcess Process;
    Process.start(Program, Arguments);
    TProgramRun Run;
    Run.Finished = Process.waitForFinished(TimeoutMs) && Process.exitStatus() == QProcess::NormalExit;
    Run.ExitCode = Process.exitCode();
    Run.Out = Process.readAllStandardOutput();
    Run.Err = Process.readAllStandardError();
    return Run;
}
