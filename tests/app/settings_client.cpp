// A second process using the options store, for the suites that need several at once or
// one that may hang:
//   settings_client read NAME                  prints 1 or 0 (default off)
//   settings_client write START_MS NAME=0|1... waits until START_MS (milliseconds since
//                                              the epoch), then stores each value in turn
// An ERegistryException's text goes to the standard output and the exit code is 1.
#include "app/Settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication Application(argc, argv);
    const QStringList Arguments = QCoreApplication::arguments();
    try {
        if (Arguments.size() == 3 && Arguments[1] == QStringLiteral("read")) {
            std::printf("%d\n", ReadSetting(Arguments[2], false) ? 1 : 0);
            return 0;
        }
        if (Arguments.size() >= 3 && Arguments[1] == QStringLiteral("write")) {
            const qint64 Wait = Arguments[2].toLongLong() - QDateTime::currentMSecsSinceEpoch();
            if (Wait > 0)
                QThread::msleep(static_cast<unsigned long>(Wait));
            for (const QString& Pair : Arguments.mid(3))
                WriteSetting(Pair.section(u'=', 0, 0), Pair.section(u'=', 1) == QStringLiteral("1"));
            return 0;
        }
    } catch (const ERegistryException& Error) {
        std::printf("%s\n", Error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: settings_client read NAME | write START_MS NAME=0|1...\n");
    return 2;
}
