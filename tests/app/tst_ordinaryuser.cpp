// The program as an ordinary user runs it after an install: "sonorel FILE" started as the
// user nobody (runuser) with a machine-wide options file only root may write. It plays
// the file on the simulated device, closes by itself and stores both options in the
// user's own file. A message box would hold the offscreen window open for good, so an
// exit within the time allowed is a close without one.
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

namespace {

const QString Program = QStringLiteral(SONOREL_BINARY_DIR "/app/sonorel");
const QString User = QStringLiteral("nobody");

bool Run(const QString& Command, const QStringList& Arguments, int TimeoutMs = 20000)
{
    QProcess Process;
    Process.start(Command, Arguments);
    return Process.waitForFinished(TimeoutMs) && Process.exitStatus() == QProcess::NormalExit
        && Process.exitCode() == 0;
}

} // namespace

class TestOrdinaryUser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void closesQuietlyAndStoresOptions();

private:
    QString FRunuser;
    uid_t FUid = 0;
    gid_t FGid = 0;
};

void TestOrdinaryUser::initTestCase()
{
    QVERIFY(QFile::exists(Program));
    if (::geteuid() != 0)
        QSKIP("runs the program as the user nobody, which needs root (runuser)");
    FRunuser = QStandardPaths::findExecutable(QStringLiteral("runuser"));
    if (FRunuser.isEmpty())
        QSKIP("runuser is not installed");
    const passwd* Entry = ::getpwnam("nobody");
    if (Entry == nullptr)
        QSKIP("there is no user nobody");
    FUid = Entry->pw_uid;
    FGid = Entry->pw_gid;
    if (!Run(FRunuser, {QStringLiteral("-u"), User, QStringLiteral("--"), QStringLiteral("true")}))
        QSKIP("runuser cannot start a program as nobody here");
}

void TestOrdinaryUser::closesQuietlyAndStoresOptions()
{
    // Everything nobody needs under one folder it may enter: the program (the build tree
    // may be out of its reach), the sound file, its home and runtime folders, and the
    // machine-wide defaults, which stay root's and read-only.
    QTemporaryDir Root;
    QVERIFY(Root.isValid());
    const auto Shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(Root.path(), Shared));
    // The program file with its two libraries beside it, where it looks for them.
    const QString Copy = Root.filePath(QStringLiteral("sonorel"));
    for (const QString& Name : {QStringLiteral("sonorel"), QStringLiteral("libsonorel-core.so"),
                                QStringLiteral("sonorel-window.so")}) {
        const QString From = QFileInfo(Program).dir().filePath(Name);
        QVERIFY2(QFile::copy(From, Root.filePath(Name)), qPrintable(From));
        QVERIFY(QFile::setPermissions(Root.filePath(Name), Shared));
    }
    const QString Sound = Root.filePath(QStringLiteral("short.aud"));
    QVERIFY(WriteFile(Sound, AudBytes({.Chunks = AudBuilder::FullChunks(2)})));
    QVERIFY(QFile::setPermissions(Sound, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    const QString Machine = Root.filePath(QStringLiteral("machine/Tarnwick/Sonorel.ini"));
    const QByteArray Defaults("[General]\nRepeat=0\nRewind=1\n");
    QVERIFY(QDir().mkpath(QFileInfo(Machine).path()));
    QVERIFY(QFile::setPermissions(Root.filePath(QStringLiteral("machine")), Shared));
    QVERIFY(QFile::setPermissions(QFileInfo(Machine).path(), Shared));
    QVERIFY(WriteFile(Machine, Defaults));
    QVERIFY(QFile::setPermissions(Machine, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    const QString Home = Root.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(Home + QStringLiteral("/runtime")));
    for (const QString& Folder : {Home, Home + QStringLiteral("/runtime")}) {
        QVERIFY(::chown(QFile::encodeName(Folder).constData(), FUid, FGid) == 0);
        QVERIFY(QFile::setPermissions(Folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // timeout ends a program held open by a message box with status 124.
    QProcess Sonorel;
    Sonorel.setProcessChannelMode(QProcess::ForwardedChannels);
    Sonorel.start(FRunuser,
                  {QStringLiteral("-u"), User, QStringLiteral("--"), QStringLiteral("timeout"), QStringLiteral("60"),
                   QStringLiteral("env"), QStringLiteral("HOME=") + Home,
                   QStringLiteral("XDG_CONFIG_HOME=") + Home + QStringLiteral("/config"),
                   QStringLiteral("XDG_CONFIG_DIRS=") + Root.filePath(QStringLiteral("machine")),
                   QStringLiteral("XDG_RUNTIME_DIR=") + Home + QStringLiteral("/runtime"),
                   QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("SONOREL_AUDIO=sim"), Copy, Sound});
    QVERIFY(Sonorel.waitForFinished(90000));
    QCOMPARE(Sonorel.exitStatus(), QProcess::NormalExit);
    QVERIFY2(Sonorel.exitCode() != 124, "the program did not close by itself (a message box?)");
    QCOMPARE(Sonorel.exitCode(), 0);

    const QString Options = Home + QStringLiteral("/config/Tarnwick/Sonorel.ini");
    QFile Stored(Options);
    QVERIFY(Stored.open(QIODevice::ReadOnly));
    QCOMPARE(Stored.readAll(), QByteArray("[General]\nRepeat=0\nRewind=1\n"));
    QCOMPARE(QFileInfo(Options).ownerId(), FUid);
    QFile Administrators(Machine);
    QVERIFY(Administrators.open(QIODevice::ReadOnly));
    QCOMPARE(Administrators.readAll(), Defaults);
}

QTEST_GUILESS_MAIN(TestOrdinaryUser)
#include "tst_ordinaryuser.moc"
