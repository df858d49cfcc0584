// The list of what plays in turn, alone: the order of a folder's sound files as a file
// manager shows them, the walk through a folder that changes under it, a folder of one
// file, and files given together.
#include "app/PlayList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Makes each entry under Folder: a name ending in "/" as a folder, any other as a file.
bool MakeEntries(const QString& Folder, const QStringList& Entries)
{
    for (const QString& Entry : Entries) {
        const QString Path = Folder + u'/' + Entry;
        if (Entry.endsWith(u'/') ? !QDir().mkpath(Path) : !QFile(Path).open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

// Sets the folder's last change well into the past, as for a folder nobody touches.
bool AgeFolder(const QString& Folder)
{
    timespec Times[2]{};
    ::clock_gettime(CLOCK_REALTIME, &Times[0]);
    Times[0].tv_sec -= 60;
    Times[1] = Times[0];
    return ::utimensat(AT_FDCWD, QFile::encodeName(Folder).constData(), Times, 0) == 0;
}

// The names (without the folder) of the steps in Direction until there is none.
QStringList Walk(TPlayList& List, int Direction)
{
    QStringList Names;
    for (QByteArray Path = List.Step(Direction); !Path.isEmpty(); Path = List.Step(Direction))
        Names << QFile::decodeName(Path.mid(Path.lastIndexOf('/') + 1));
    return Names;
}

} // namespace

class TestPlayList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();

    // Only regular files ending in ".aud" (any case), not hidden; in natural order,
    // numbers by their value and letters without regard to case.
    void folderOrder();
    // A file removed or added while walking is seen at the next step, also when the
    // folder had long been unchanged when it was first listed; a step from a file that
    // is gone goes on from where its name sorted.
    void folderThatChanges();
    // A folder of one file has nothing before or after it, and nothing is walked.
    void folderOfOne();
    // Files given together, in their order, with the cursor before the first.
    void filesGivenTogether();

private:
    std::unique_ptr<QTemporaryDir> FFolder;
    QString Path(const QString& Name) const { return FFolder->filePath(Name); }
};

void TestPlayList::init()
{
    FFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(FFolder->isValid());
}

void TestPlayList::folderOrder()
{
    QVERIFY(MakeEntries(FFolder->path(),
                        {QStringLiteral("wave10.aud"), QStringLiteral("wave2.aud"), QStringLiteral("Wave1.AUD"),
                         QStringLiteral("b.Aud"), QStringLiteral("notes.txt"), QStringLiteral(".hidden.aud"),
                         QStringLiteral("sub.aud/"), QStringLiteral("a.aud.bak"), QStringLiteral("wave2.aud.part"),
                         QStringLiteral("aud")}));
    QVERIFY(::symlink("wave10.aud", QFile::encodeName(Path(QStringLiteral("link.aud"))).constData()) == 0);
    QVERIFY(::symlink("sub.aud", QFile::encodeName(Path(QStringLiteral("linked folder.aud"))).constData()) == 0);
    QVERIFY(::mkfifo(QFile::encodeName(Path(QStringLiteral("pipe.aud"))).constData(), 0600) == 0);

    TPlayList List;
    List.SetSingle(QFile::encodeName(Path(QStringLiteral("b.Aud"))));
    QVERIFY(!List.Walking());
    QCOMPARE(List.Place().Count, 0); // nothing shown before a step
    QVERIFY(List.Neighbour(-1).isEmpty());
    QCOMPARE(Walk(List, +1),
             (QStringList{QStringLiteral("link.aud"), QStringLiteral("Wave1.AUD"), QStringLiteral("wave2.aud"),
                          QStringLiteral("wave10.aud")}));
    QVERIFY(List.Walking());
    QCOMPARE(List.Place().Number, 5);
    QCOMPARE(List.Place().Count, 5);
    QCOMPARE(List.Current(), QFile::encodeName(Path(QStringLiteral("wave10.aud"))));
    QCOMPARE(Walk(List, -1),
             (QStringList{QStringLiteral("wave2.aud"), QStringLiteral("Wave1.AUD"), QStringLiteral("link.aud"),
                          QStringLiteral("b.Aud")}));
    QCOMPARE(List.Place().Number, 1);
}

void TestPlayList::folderThatChanges()
{
    const QStringList Names{QStringLiteral("a.aud"), QStringLiteral("b.aud"), QStringLiteral("c.aud"),
                            QStringLiteral("d.aud")};
    QVERIFY(MakeEntries(FFolder->path(), Names));
    QVERIFY(AgeFolder(FFolder->path()));
    TPlayList List;
    List.SetSingle(QFile::encodeName(Path(QStringLiteral("a.aud"))));
    QCOMPARE(List.Step(+1), QFile::encodeName(Path(QStringLiteral("b.aud"))));
    QCOMPARE(List.Place().Number, 2);

    // The file that plays and the one after it go; one is added before it.
    QVERIFY(QFile::remove(Path(QStringLiteral("b.aud"))));
    QVERIFY(QFile::remove(Path(QStringLiteral("c.aud"))));
    QVERIFY(MakeEntries(FFolder->path(), {QStringLiteral("a2.aud")}));
    QCOMPARE(List.Place().Number, 0); // no longer in its folder
    QCOMPARE(List.Place().Count, 3);
    QCOMPARE(List.Neighbour(-1), QFile::encodeName(Path(QStringLiteral("a2.aud"))));
    QCOMPARE(List.Step(+1), QFile::encodeName(Path(QStringLiteral("d.aud"))));
    QCOMPARE(List.Place().Number, 3);
    QVERIFY(!QFile::exists(Path(QStringLiteral("c.aud"))));

    // The whole folder emptied: nowhere to go, the cursor stays.
    for (const QString& Name : {QStringLiteral("a.aud"), QStringLiteral("a2.aud"), QStringLiteral("d.aud")})
        QVERIFY(QFile::remove(Path(Name)));
    QVERIFY(List.Step(-1).isEmpty());
    QVERIFY(List.Step(+1).isEmpty());
    QCOMPARE(List.Current(), QFile::encodeName(Path(QStringLiteral("d.aud"))));

    // A change within one tick of the file system's clock leaves the folder's time as it
    // was: a folder changed just before it was listed is not trusted to show the next
    // change by its time.
    const QString Tick = Path(QStringLiteral("tick"));
    QVERIFY(MakeEntries(
        Tick, {QStringLiteral("/"), QStringLiteral("1.aud"), QStringLiteral("2.aud"), QStringLiteral("3.aud")}));
    struct stat Before { };
    QVERIFY(::stat(QFile::encodeName(Tick).constData(), &Before) == 0);
    List.SetSingle(QFile::encodeName(Tick + QStringLiteral("/1.aud")));
    QCOMPARE(List.Neighbour(+1), QFile::encodeName(Tick + QStringLiteral("/2.aud")));
    QVERIFY(QFile::remove(Tick + QStringLiteral("/2.aud")));
    const timespec Times[2] = {Before.st_atim, Before.st_mtim};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(Tick).constData(), Times, 0) == 0);
    QCOMPARE(List.Neighbour(+1), QFile::encodeName(Tick + QStringLiteral("/3.aud")));
}

void TestPlayList::folderOfOne()
{
    QVERIFY(MakeEntries(FFolder->path(), {QStringLiteral("only.aud"), QStringLiteral("other.wav")}));
    TPlayList List;
    List.SetSingle(QFile::encodeName(Path(QStringLiteral("only.aud"))));
    QVERIFY(List.Neighbour(+1).isEmpty());
    QVERIFY(List.Neighbour(-1).isEmpty());
    QVERIFY(List.Step(+1).isEmpty());
    QVERIFY(!List.Walking());
    QCOMPARE(List.Place().Count, 0);
}

void TestPlayList::filesGivenTogether()
{
    // The files need not exist: a list is walked by its order, the loading judges them.
    TPlayList List;
    List.SetFiles({"/x/3.aud", "/y/1.aud", "/x/2.aud"});
    QVERIFY(List.IsList());
    QVERIFY(List.Walking());
    QVERIFY(List.Current().isEmpty());
    QVERIFY(List.Neighbour(-1).isEmpty());
    QCOMPARE(List.Place().Number, 0);
    QCOMPARE(List.Step(+1), QByteArray("/x/3.aud"));
    const TPlayList::TCursor AtFirst = List.Cursor();
    QCOMPARE(List.Step(+1), QByteArray("/y/1.aud"));
    QCOMPARE(List.Place().Number, 2);
    QCOMPARE(List.Place().Count, 3);
    QCOMPARE(List.Step(+1), QByteArray("/x/2.aud"));
    QVERIFY(List.Step(+1).isEmpty());
    QCOMPARE(List.Current(), QByteArray("/x/2.aud"));
    List.SetCursor(AtFirst);
    QCOMPARE(List.Current(), QByteArray("/x/3.aud"));
    QCOMPARE(List.Neighbour(+1), QByteArray("/y/1.aud"));

    // One file alone is a single file again, whose folder is walked.
    List.SetFiles({"/x/3.aud"});
    QVERIFY(!List.IsList());
    QCOMPARE(List.Current(), QByteArray("/x/3.aud"));
}

QTEST_GUILESS_MAIN(TestPlayList)
#include "tst_playlist.moc"
