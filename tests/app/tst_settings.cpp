#include "OptionsFile.h"
#include "ProgramRun.h"
#include "TestFiles.h"
#include "app/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The store reads the user's INI file over the machine-wide one and writes the user's;
// both are pointed here at folders of this suite's own.
class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    // Exactly 1 reads as on; a missing value or any other integer gives the default.
    void readRules_data();
    void readRules();
    // A value that is not an integer raises, naming the value, the file and the text
    // found.
    void readRaisesOnOtherTypes_data();
    void readRaisesOnOtherTypes();
    // The user's value wins; the machine-wide file fills in the values the user's lacks.
    void userOverMachine_data();
    void userOverMachine();
    // Writes store 1 or 0, replace what was there (also a value of another type) and
    // create the file and its directory when missing.
    void writeStoresOneOrZero();
    // Writes go to the user's file; a read-only machine-wide file is neither needed nor
    // touched.
    void writeLeavesMachineFileAlone();
    // A write changes the one line and keeps every other byte for byte, also lines that
    // cannot be parsed, without reporting a failure that did not happen.
    void writeKeepsOtherLines_data();
    void writeKeepsOtherLines();
    // A store that cannot be written raises, naming the value, the file and the reason.
    void writeFailureRaises();
    // A value the file already holds is not stored again: no wait for another
    // instance's lock, and the file is left as it is.
    void heldValueNeedsNoLock();
    // A save replaces the file a symbolic link leads to, keeping the link, and keeps the
    // file's permissions.
    void writeKeepsLinkAndPermissions();
    // A write that fails half-way (a full disk) raises and leaves the old file whole.
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    // One size limit for reading and writing: a save that would pass it is refused and
    // leaves the file as it was; a file saved at the limit reads back whole.
    void sizeLimitKeptBySaves_data();
    void sizeLimitKeptBySaves();
    // The program under a file-size limit that fails its save at the close: it reports
    // the failure (the window stays open with a message) instead of dying of SIGXFSZ,
    // and leaves neither a lock nor a new file behind.
    void fileSizeLimitAtClose_data();
    void fileSizeLimitAtClose();
    // A save clears the new files that earlier saves killed before their rename left
    // beside the options file, and nothing else: not a fresh one, not a name a person
    // chose, not a folder or a link.
    void savesClearAbandonedNewFiles();
    // Instances storing at the same moment lose no value of another's.
    void concurrentWritersKeepEveryValue();
    // A FIFO or a folder under an options file's name is never opened: reads and writes
    // return at once, as for an unreadable file.
    void nonRegularFileNeverOpened_data();
    void nonRegularFileNeverOpened();

private:
    TOptionsFile FOptions;
};

namespace {

const QString Client = QStringLiteral(SETTINGS_CLIENT);

QString StoreError(void (*Operation)())
{
    try {
        Operation();
    } catch (const ERegistryException& Error) {
        return QString::fromUtf8(Error.what());
    }
    return {};
}

} // namespace

void TestSettings::initTestCase()
{
    QVERIFY(FOptions.IsValid());
    QCOMPARE(UserOptionsPath(), FOptions.Path());
    QCOMPARE(MachineOptionsPath(), FOptions.MachinePath());
}

void TestSettings::cleanup() { FOptions.Remove(); }

void TestSettings::readRules_data()
{
    QTest::addColumn<QByteArray>("Ini");
    QTest::addColumn<bool>("Default");
    QTest::addColumn<bool>("Option");
    const QByteArray NoFile;
    QTest::newRow("no file, default off") << NoFile << false << false;
    QTest::newRow("no file, default on") << NoFile << true << true;
    QTest::newRow("value missing") << QByteArray("[General]\nRewind=1\n") << false << false;
    QTest::newRow("1 is on") << QByteArray("[General]\nRepeat=1\n") << false << true;
    QTest::newRow("1 is on, default on") << QByteArray("[General]\nRepeat=1\n") << true << true;
    QTest::newRow("0 gives default off") << QByteArray("[General]\nRepeat=0\n") << false << false;
    QTest::newRow("0 gives default on") << QByteArray("[General]\nRepeat=0\n") << true << true;
    QTest::newRow("2 gives the default") << QByteArray("[General]\nRepeat=2\n") << false << false;
    QTest::newRow("-1 gives the default") << QByteArray("[General]\nRepeat=-1\n") << false << false;
    QTest::newRow("4294967297 is not 1") << QByteArray("[General]\nRepeat=4294967297\n") << false << false;
    QTest::newRow("written by hand") << QByteArray("[General]\r\n Repeat = 1 ; on\r\n") << false << true;
    QTest::newRow("quoted") << QByteArray("[General]\nRepeat=\"1\"\n") << false << true;
    QTest::newRow("before any section") << QByteArray("Repeat=1\n[Other]\nRepeat=0\n") << false << true;
    QTest::newRow("other section only") << QByteArray("[Other]\nRepeat=1\n") << false << false;
    QTest::newRow("the last one counts") << QByteArray("[General]\nRepeat=0\nRepeat=1\n") << false << true;
    QTest::newRow("commented out") << QByteArray("[General]\n;Repeat=1\n") << false << false;
    QTest::newRow("after a byte-order mark") << QByteArray("\xEF\xBB\xBFRepeat=1\n") << false << true;
    QTest::newRow("byte-order mark, other section") << QByteArray("\xEF\xBB\xBF[Other]\nRepeat=1\n") << false << false;
}

void TestSettings::readRules()
{
    QFETCH(QByteArray, Ini);
    QFETCH(bool, Default);
    QFETCH(bool, Option);
    if (!Ini.isNull())
        QVERIFY(FOptions.Write(Ini));
    QCOMPARE(ReadSetting(QStringLiteral("Repeat"), Default), Option);
}

void TestSettings::readRaisesOnOtherTypes_data()
{
    QTest::addColumn<QByteArray>("Ini");
    QTest::addColumn<QString>("Reason");
    QTest::newRow("text") << QByteArray("[General]\nRewind=yes\n") << QStringLiteral("\"yes\" is not an integer");
    QTest::newRow("fraction") << QByteArray("[General]\nRewind=1.0\n") << QStringLiteral("\"1.0\" is not an integer");
    QTest::newRow("empty") << QByteArray("[General]\nRewind=\n") << QStringLiteral("\"\" is not an integer");
    QTest::newRow("list") << QByteArray("[General]\nRewind=1, 1\n") << QStringLiteral("\"1, 1\" is not an integer");
    QTest::newRow("hexadecimal") << QByteArray("[General]\nRewind=0x1\n")
                                 << QStringLiteral("\"0x1\" is not an integer");
    QTest::newRow("long text") << QByteArray("[General]\nRewind=" + QByteArray(1000, 'y') + '\n')
                               << u'"' + QString(40, u'y') + QStringLiteral("\u2026\" is not an integer");
}

void TestSettings::readRaisesOnOtherTypes()
{
    QFETCH(QByteArray, Ini);
    QFETCH(QString, Reason);
    QVERIFY(FOptions.Write(Ini));
    QCOMPARE(StoreError([] { ReadSetting(QStringLiteral("Rewind"), false); }),
             QStringLiteral("Invalid data type for 'Rewind'\n") + FOptions.Path() + QStringLiteral(": ") + Reason);
    // The same from the machine-wide file, which the message names.
    FOptions.Remove();
    QVERIFY(FOptions.WriteMachine(Ini));
    QCOMPARE(StoreError([] { ReadSetting(QStringLiteral("Rewind"), false); }),
             QStringLiteral("Invalid data type for 'Rewind'\n") + FOptions.MachinePath() + QStringLiteral(": ")
                 + Reason);
}

void TestSettings::userOverMachine_data()
{
    QTest::addColumn<QByteArray>("Machine");
    QTest::addColumn<QByteArray>("User");
    QTest::addColumn<bool>("Option");
    const QByteArray None;
    QTest::newRow("machine-wide only") << QByteArray("[General]\nRepeat=1\n") << None << true;
    QTest::newRow("user's 0 over machine's 1")
        << QByteArray("[General]\nRepeat=1\n") << QByteArray("[General]\nRepeat=0\n") << false;
    QTest::newRow("user's 1 over machine's 0")
        << QByteArray("[General]\nRepeat=0\n") << QByteArray("[General]\nRepeat=1\n") << true;
    QTest::newRow("user's file lacks it")
        << QByteArray("[General]\nRepeat=1\n") << QByteArray("[General]\nRewind=0\n[Other]\nRepeat=0\n") << true;
    QTest::newRow("user's text over machine's 1")
        << QByteArray("[General]\nRepeat=1\n") << QByteArray("[General]\nRepeat=2\n") << false;
}

void TestSettings::userOverMachine()
{
    QFETCH(QByteArray, Machine);
    QFETCH(QByteArray, User);
    QFETCH(bool, Option);
    QVERIFY(FOptions.WriteMachine(Machine));
    if (!User.isNull())
        QVERIFY(FOptions.Write(User));
    QCOMPARE(ReadSetting(QStringLiteral("Repeat"), false), Option);
}

void TestSettings::writeStoresOneOrZero()
{
    WriteSetting(QStringLiteral("Repeat"), true);
    WriteSetting(QStringLiteral("Rewind"), false);
    QCOMPARE(FOptions.Read(), QByteArray("[General]\nRepeat=1\nRewind=0\n"));
    QCOMPARE(ReadSetting(QStringLiteral("Repeat"), false), true);

    QVERIFY(FOptions.Write("[General]\nRepeat=garbage\nRewind=7\n"));
    WriteSetting(QStringLiteral("Repeat"), false);
    WriteSetting(QStringLiteral("Rewind"), true);
    QCOMPARE(FOptions.Read(), QByteArray("[General]\nRepeat=0\nRewind=1\n"));
    QCOMPARE(ReadSetting(QStringLiteral("Repeat"), true), true); // 0 gives the default
    QCOMPARE(ReadSetting(QStringLiteral("Repeat"), false), false);
    QCOMPARE(ReadSetting(QStringLiteral("Rewind"), false), true);
}

void TestSettings::writeLeavesMachineFileAlone()
{
    const QByteArray Machine("[General]\nRepeat=1\nRewind=1\n");
    QVERIFY(FOptions.WriteMachine(Machine));
    const QDateTime Modified = QFileInfo(FOptions.MachinePath()).lastModified();
    WriteSetting(QStringLiteral("Rewind"), false);
    QCOMPARE(FOptions.Read(), QByteArray("[General]\nRewind=0\n"));
    QCOMPARE(TOptionsFile::ReadAt(FOptions.MachinePath()), Machine);
    QCOMPARE(QFileInfo(FOptions.MachinePath()).lastModified(), Modified);
    QVERIFY(!QFileInfo(FOptions.MachinePath()).isWritable() || ::geteuid() == 0);
    QCOMPARE(ReadSetting(QStringLiteral("Repeat"), false), true);
    QCOMPARE(ReadSetting(QStringLiteral("Rewind"), false), false);
    // Nothing is left beside the user's file: no temporary file, no lock.
    QCOMPARE(QDir(QFileInfo(FOptions.Path()).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Sonorel.ini")});
}

void TestSettings::writeKeepsOtherLines_data()
{
    QTest::addColumn<QByteArray>("Before");
    QTest::addColumn<QByteArray>("After");
    QTest::newRow("no file") << QByteArray() << QByteArray("[General]\nRepeat=1\n");
    QTest::newRow("unparsable line in another section")
        << QByteArray("[General]\nRepeat=0\nRewind=1\n\n[Other]\nno equals sign\n=\n[broken\n")
        << QByteArray("[General]\nRepeat=1\nRewind=1\n\n[Other]\nno equals sign\n=\n[broken\n");
    QTest::newRow("added to the general section") << QByteArray("[General]\nRewind=1\n\n[Other]\nx=1\n")
                                                  << QByteArray("[General]\nRewind=1\nRepeat=1\n\n[Other]\nx=1\n");
    QTest::newRow("only another section, no last line end")
        << QByteArray("[Other]\nRepeat=0") << QByteArray("[General]\nRepeat=1\n\n[Other]\nRepeat=0");
    QTest::newRow("changed last line without a line end")
        << QByteArray("[General]\nRewind=1\nRepeat=0") << QByteArray("[General]\nRewind=1\nRepeat=1");
    QTest::newRow("added after a last line without a line end")
        << QByteArray("[General]\nRewind=1") << QByteArray("[General]\nRewind=1\nRepeat=1\n");
    QTest::newRow("keys before any section")
        << QByteArray("Repeat=0\n[Other]\nRepeat=0\n") << QByteArray("Repeat=1\n[Other]\nRepeat=0\n");
    // Every line keeps its own line end, carriage returns inside lines included; added
    // lines take the file's first one.
    QTest::newRow("CRLF, changed")
        << QByteArray("[General]\r\nRepeat=0\r\nRewind=1\r\n\r\n[Other]\r\nno equals\rsign\r\n=\r\n")
        << QByteArray("[General]\r\nRepeat=1\r\nRewind=1\r\n\r\n[Other]\r\nno equals\rsign\r\n=\r\n");
    QTest::newRow("CRLF, added") << QByteArray("[General]\r\nRewind=1\r\n[Other]\r\nx\ry\r\n")
                                 << QByteArray("[General]\r\nRewind=1\r\nRepeat=1\r\n[Other]\r\nx\ry\r\n");
    QTest::newRow("mixed line ends") << QByteArray("[General]\nRepeat=0\r\n[Other]\r\nx\n")
                                     << QByteArray("[General]\nRepeat=1\r\n[Other]\r\nx\n");
    // A leading byte-order mark is no part of the first line: its "[General]" is the
    // general section's header.
    QTest::newRow("byte-order mark, added") << QByteArray("\xEF\xBB\xBF[General]\r\nRewind=1\r\n")
                                            << QByteArray("\xEF\xBB\xBF[General]\r\nRewind=1\r\nRepeat=1\r\n");
    QTest::newRow("byte-order mark, other section")
        << QByteArray("\xEF\xBB\xBF[Other]\nRepeat=0\n")
        << QByteArray("\xEF\xBB\xBF[General]\nRepeat=1\n\n[Other]\nRepeat=0\n");
}

void TestSettings::writeKeepsOtherLines()
{
    QFETCH(QByteArray, Before);
    QFETCH(QByteArray, After);
    if (!Before.isNull())
        QVERIFY(FOptions.Write(Before));
    QCOMPARE(StoreError([] { WriteSetting(QStringLiteral("Repeat"), true); }), QString());
    QCOMPARE(FOptions.Read(), After);
    QCOMPARE(ReadSetting(QStringLiteral("Repeat"), false), true);
}

void TestSettings::writeFailureRaises()
{
    // A directory where the file should be: no user, root included, can write it.
    QVERIFY(QDir().mkpath(FOptions.Path()));
    QCOMPARE(StoreError([] { WriteSetting(QStringLiteral("Rewind"), true); }),
             QStringLiteral("Failed to set data for 'Rewind'\n") + FOptions.Path()
                 + QStringLiteral(": Is a directory"));
}

void TestSettings::heldValueNeedsNoLock()
{
    const QByteArray Held("[General]\nRepeat=1\nRewind=0\n");
    QVERIFY(FOptions.Write(Held));
    // Another instance holds the lock (for longer than a store waits for it).
    QLockFile Other(FOptions.Path() + QStringLiteral(".lock"));
    QVERIFY(Other.tryLock(0));
    QCOMPARE(StoreError([] { WriteSetting(QStringLiteral("Repeat"), true); }), QString());
    QCOMPARE(StoreError([] { WriteSetting(QStringLiteral("Rewind"), false); }), QString());
    QCOMPARE(FOptions.Read(), Held);
}

void TestSettings::writeKeepsLinkAndPermissions()
{
    // The options kept with other dotfiles, linked into the config folder.
    QTemporaryDir Dotfiles;
    const QString Target = Dotfiles.filePath(QStringLiteral("sonorel/options.ini"));
    QVERIFY(TOptionsFile::WriteAt(Target, "[General]\nRepeat=0\n"));
    QVERIFY(QFile::setPermissions(Target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(QDir().mkpath(QFileInfo(FOptions.Path()).path()));
    QVERIFY(QFile::link(Target, FOptions.Path()));

    WriteSetting(QStringLiteral("Repeat"), true);
    QVERIFY(QFileInfo(FOptions.Path()).isSymLink());
    QCOMPARE(TOptionsFile::ReadAt(Target), QByteArray("[General]\nRepeat=1\n"));
    QCOMPARE(QFileInfo(Target).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    QCOMPARE(QDir(QFileInfo(Target).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("options.ini")});
}

void TestSettings::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<int>("Limit");
    QTest::addColumn<QString>("Failed"); // what the message names after the options file's path
    QTest::newRow("the new file fails") << 256 << QStringLiteral(": File too large");
    QTest::newRow("the lock file fails") << 0 << QStringLiteral(".lock: File too large");
}

void TestSettings::failedWriteKeepsOldFile()
{
    QFETCH(int, Limit);
    QFETCH(QString, Failed);
    // Large enough that its replacement cannot be written below the limits set next.
    const QByteArray Old = "[General]\nRepeat=0\nRewind=0\n\n[Notes]\nText=" + QByteArray(500, 'x') + '\n';
    QVERIFY(FOptions.Write(Old));
    // A file size limit makes writes fail half-way as on a full disk (EFBIG instead of
    // ENOSPC), for root too; a lock file passes 256 bytes, not 0.
    rlimit Saved{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &Saved) == 0);
    const auto SavedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit Bytes = Saved;
    Bytes.rlim_cur = static_cast<rlim_t>(Limit);
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &Bytes) == 0);
    const QString Error = StoreError([] { WriteSetting(QStringLiteral("Repeat"), true); });
    ::setrlimit(RLIMIT_FSIZE, &Saved);
    std::signal(SIGXFSZ, SavedHandler);

    QCOMPARE(Error, QStringLiteral("Failed to set data for 'Repeat'\n") + FOptions.Path() + Failed);
    QCOMPARE(FOptions.Read(), Old);
    QCOMPARE(QDir(QFileInfo(FOptions.Path()).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Sonorel.ini")});
    // Without the limit the same write goes through.
    WriteSetting(QStringLiteral("Repeat"), true);
    QCOMPARE(ReadSetting(QStringLiteral("Repeat"), false), true);
}

void TestSettings::sizeLimitKeptBySaves_data()
{
    QTest::addColumn<qsizetype>("Size"); // of the file before the save adds "Rewind=1\n"
    QTest::addColumn<bool>("Saved");
    QTest::newRow("1 MiB exactly after the save") << qsizetype(1048567) << true;
    QTest::newRow("1 MiB and a byte after the save") << qsizetype(1048568) << false;
    QTest::newRow("4 bytes below 1 MiB before the save") << qsizetype(1048572) << false;
}

void TestSettings::sizeLimitKeptBySaves()
{
    QFETCH(qsizetype, Size);
    QFETCH(bool, Saved);
    const QByteArray Head("[General]\nRepeat=1\n\n[Notes]\nText=");
    const QByteArray Old = Head + QByteArray(Size - Head.size() - 1, 'x') + '\n';
    QVERIFY(FOptions.Write(Old));
    const QString Error = StoreError([] { WriteSetting(QStringLiteral("Rewind"), true); });
    if (Saved) {
        QCOMPARE(Error, QString());
        QCOMPARE(QFileInfo(FOptions.Path()).size(), qint64(1048576));
        QCOMPARE(ReadSetting(QStringLiteral("Rewind"), false), true);
    } else {
        QCOMPARE(Error,
                 QStringLiteral("Failed to set data for 'Rewind'\n") + FOptions.Path()
                     + QStringLiteral(": File would grow too large (over 1 MiB)"));
        QCOMPARE(FOptions.Read(), Old);
    }
    QCOMPARE(ReadSetting(QStringLiteral("Repeat"), false), true);
}

void TestSettings::fileSizeLimitAtClose_data()
{
    QTest::addColumn<int>("Limit"); // bytes; -1 for none
    QTest::addColumn<int>("Size");  // of the options file before the close
    QTest::addColumn<bool>("Saved");
    QTest::newRow("no limit") << -1 << 2048 << true;
    QTest::newRow("limit 0: the lock file fails") << 0 << 32 << false;
    QTest::newRow("limit 1024: the new file fails") << 1024 << 2048 << false;
}

void TestSettings::fileSizeLimitAtClose()
{
    QFETCH(int, Limit);
    QFETCH(int, Size);
    QFETCH(bool, Saved);
    const QString Program = QStringLiteral(SONOREL_BINARY_DIR "/app/sonorel");
    QVERIFY(QFile::exists(Program));
    // Rewind is missing, so the close stores it: a save with the lock and a new file.
    const QByteArray Head("[General]\nRepeat=0\n\n[Notes]\nText=");
    const QByteArray Old = Head + QByteArray(Size - Head.size() - 1, 'x') + '\n';
    QVERIFY(FOptions.Write(Old));
    QTemporaryDir Files;
    const QString Sound = Files.filePath(QStringLiteral("short.aud"));
    QVERIFY(WriteFile(Sound, AudBytes({.Chunks = AudBuilder::FullChunks(2)})));

    QProcess Sonorel;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    Environment.insert(QStringLiteral("SONOREL_AUDIO"), QStringLiteral("sim"));
    Sonorel.setProcessEnvironment(Environment);
    Sonorel.setProcessChannelMode(QProcess::ForwardedChannels);
    // The limit applies to the program alone; SIGXFSZ as a shell leaves it, whatever
    // this suite's own handling.
    Sonorel.setChildProcessModifier([Limit] {
        std::signal(SIGXFSZ, SIG_DFL);
        if (Limit < 0)
            return;
        rlimit Bytes{};
        ::getrlimit(RLIMIT_FSIZE, &Bytes);
        Bytes.rlim_cur = static_cast<rlim_t>(Limit);
        ::setrlimit(RLIMIT_FSIZE, &Bytes);
    });
    Sonorel.start(Program, {Sound});
    QVERIFY(Sonorel.waitForStarted());
    // The sound lasts a tenth of a second: a program that has not closed by itself long
    // after it holds the window open with its message.
    const bool Closed = Sonorel.waitForFinished(15000);
    if (!Closed) {
        Sonorel.kill();
        Sonorel.waitForFinished();
    }
    if (Saved) {
        QVERIFY2(Closed, "did not play the file and close by itself");
        QCOMPARE(Sonorel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(Sonorel.exitCode(), 0);
        QCOMPARE(FOptions.Read(), QByteArray(Old).replace("Repeat=0\n", "Repeat=0\nRewind=0\n"));
    } else {
        QVERIFY2(!Closed,
                 qPrintable(QStringLiteral("closed without a message: %1 %2")
                                .arg(Sonorel.exitStatus() == QProcess::CrashExit ? QStringLiteral("signal")
                                                                                 : QStringLiteral("exit code"))
                                .arg(Sonorel.exitCode())));
        QCOMPARE(FOptions.Read(), Old);
    }
    QCOMPARE(QDir(QFileInfo(FOptions.Path()).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Sonorel.ini")});
}

void TestSettings::savesClearAbandonedNewFiles()
{
    const QString Folder = QFileInfo(FOptions.Path()).path();
    QVERIFY(FOptions.Write("[General]\nRepeat=0\n"));
    const auto InFolder = [&Folder](const char* Name) { return Folder + u'/' + QLatin1StringView(Name); };
    // An hour old, but for the one made just now.
    const auto Backdate = [](const QString& Path) {
        const timespec Times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        return ::utimensat(AT_FDCWD, QFile::encodeName(Path).constData(), Times, AT_SYMLINK_NOFOLLOW) == 0;
    };
    const char* const Abandoned[] = {"Sonorel.ini.KDofeV", "Sonorel.ini.ghYUrt"};
    const char* const Kept[] = {"Sonorel.ini.backup",  "Sonorel.ini.Backup", "Sonorel.ini.BACKUP", "Sonorel.ini.kDofe1",
                                "Sonorel.ini.KDofeVx", "Other.ini.KDofeV",   "notes.txt"};
    for (const char* Name : Abandoned)
        QVERIFY(TOptionsFile::WriteAt(InFolder(Name), "[General]\nRepeat=1\n") && Backdate(InFolder(Name)));
    for (const char* Name : Kept)
        QVERIFY(TOptionsFile::WriteAt(InFolder(Name), "[General]\nRepeat=1\n") && Backdate(InFolder(Name)));
    QVERIFY(TOptionsFile::WriteAt(InFolder("Sonorel.ini.UnxdKU"), "[General]\n")); // a save under way
    QVERIFY(QDir().mkpath(InFolder("Sonorel.ini.QwErTy")) && Backdate(InFolder("Sonorel.ini.QwErTy")));
    QVERIFY(QFile::link(InFolder("notes.txt"), InFolder("Sonorel.ini.AsDfGh")));
    QVERIFY(Backdate(InFolder("Sonorel.ini.AsDfGh")));

    WriteSetting(QStringLiteral("Rewind"), true);
    QCOMPARE(FOptions.Read(), QByteArray("[General]\nRepeat=0\nRewind=1\n"));
    QStringList Expected{QStringLiteral("Sonorel.ini"), QStringLiteral("Sonorel.ini.UnxdKU"),
                         QStringLiteral("Sonorel.ini.QwErTy"), QStringLiteral("Sonorel.ini.AsDfGh")};
    for (const char* Name : Kept)
        Expected << QLatin1StringView(Name);
    Expected.sort();
    QCOMPARE(QDir(Folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name),
             Expected);
}

void TestSettings::concurrentWritersKeepEveryValue()
{
    // Each process stores a value of its own besides the two options, all starting at
    // the same millisecond; a read-modify-write that is not kept apart from the others
    // writes back a file without some other process's value.
    constexpr int Rounds = 8;
    constexpr int Processes = 6;
    for (int Round = 0; Round < Rounds; ++Round) {
        FOptions.Remove();
        const QString Start = QString::number(QDateTime::currentMSecsSinceEpoch() + 1500);
        std::vector<std::unique_ptr<QProcess>> Writers;
        for (int Index = 0; Index < Processes; ++Index) {
            auto& Writer = Writers.emplace_back(std::make_unique<QProcess>());
            Writer->start(Client,
                          {QStringLiteral("write"), Start, QStringLiteral("Process%1=1").arg(Index),
                           QStringLiteral("Repeat=%1").arg(Index % 2), QStringLiteral("Rewind=%1").arg(1 - Index % 2)});
        }
        for (auto& Writer : Writers) {
            QVERIFY(Writer->waitForFinished(30000));
            QCOMPARE(Writer->readAllStandardOutput(), QByteArray());
            QCOMPARE(Writer->exitCode(), 0);
        }
        const QByteArray Ini = FOptions.Read();
        for (int Index = 0; Index < Processes; ++Index)
            QVERIFY2(
                Ini.contains(QStringLiteral("\nProcess%1=1\n").arg(Index).toUtf8()),
                qPrintable(
                    QStringLiteral("round %1 lost Process%2:\n%3").arg(Round).arg(Index).arg(QString::fromUtf8(Ini))));
        QCOMPARE(Ini.count("\nRepeat="), 1);
        QCOMPARE(Ini.count("\nRewind="), 1);
    }
}

void TestSettings::nonRegularFileNeverOpened_data()
{
    QTest::addColumn<bool>("UserFile");      // else the machine-wide one
    QTest::addColumn<bool>("Fifo");          // else a folder
    QTest::addColumn<QByteArray>("Read");    // with Repeat=1 in the other file
    QTest::addColumn<QByteArray>("Written"); // the reason of the failure to store, if any
    QTest::newRow("user's file a FIFO") << true << true << QByteArray("1\n") << QByteArray("Not a regular file");
    QTest::newRow("user's file a folder") << true << false << QByteArray("1\n") << QByteArray("Is a directory");
    QTest::newRow("machine-wide file a FIFO") << false << true << QByteArray("1\n") << QByteArray();
}

void TestSettings::nonRegularFileNeverOpened()
{
    QFETCH(bool, UserFile);
    QFETCH(bool, Fifo);
    QFETCH(QByteArray, Read);
    QFETCH(QByteArray, Written);
    const QString Odd = UserFile ? FOptions.Path() : FOptions.MachinePath();
    QVERIFY(UserFile ? FOptions.WriteMachine("[General]\nRepeat=1\n", false) : FOptions.Write("[General]\nRepeat=1\n"));
    QVERIFY(QDir().mkpath(QFileInfo(Odd).path()));
    QVERIFY(Fifo ? ::mkfifo(QFile::encodeName(Odd).constData(), 0666) == 0 : QDir().mkpath(Odd));

    // In processes of their own: a read blocked in open() would hang this suite.
    const TProgramRun Reading = RunProgram(Client, {QStringLiteral("read"), QStringLiteral("Repeat")}, 10000);
    QVERIFY2(Reading.Finished, "the read hangs");
    QCOMPARE(Reading.Out, Read);
    const TProgramRun Writing
        = RunProgram(Client, {QStringLiteral("write"), QStringLiteral("0"), QStringLiteral("Repeat=1")}, 10000);
    QVERIFY2(Writing.Finished, "the write hangs");
    if (!Written.isEmpty())
        Written = "Failed to set data for 'Repeat'\n" + QFile::encodeName(FOptions.Path()) + ": " + Written + '\n';
    QCOMPARE(Writing.Out, Written);
    QCOMPARE(Writing.ExitCode, Written.isEmpty() ? 0 : 1);
    // What was there is still there.
    struct stat Status { };
    QVERIFY(::stat(QFile::encodeName(Odd).constData(), &Status) == 0);
    QVERIFY(Fifo ? S_ISFIFO(Status.st_mode) : S_ISDIR(Status.st_mode));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
