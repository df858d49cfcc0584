#include "app/CommandLine.h"

#include <QTest>

class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The arguments make one file name: joined with single blanks, ".aud" added when
    // there is no extension, the program's directory put in front when there is no "/".
    void fileName_data();
    void fileName();
};

void TestCommandLine::fileName_data()
{
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<QString>("Name");
    QTest::newRow("bare name: program directory, not the current one")
        << QStringList{QStringLiteral("song")} << QStringLiteral("/opt/sonorel/bin/song.aud");
    QTest::newRow("bare name with extension")
        << QStringList{QStringLiteral("song.AUD")} << QStringLiteral("/opt/sonorel/bin/song.AUD");
    QTest::newRow("two unquoted words joined with one blank")
        << QStringList{QStringLiteral("/music/My"), QStringLiteral("Song")} << QStringLiteral("/music/My Song.aud");
    QTest::newRow("quoted argument keeps its double blank")
        << QStringList{QStringLiteral("/music/My  Song.aud")} << QStringLiteral("/music/My  Song.aud");
    QTest::newRow("final point counts as an extension")
        << QStringList{QStringLiteral("song.")} << QStringLiteral("/opt/sonorel/bin/song.");
    QTest::newRow("relative directory kept, nothing in front")
        << QStringList{QStringLiteral("sub/song")} << QStringLiteral("sub/song.aud");
    QTest::newRow("point only in the directory part")
        << QStringList{QStringLiteral("/music.d/song")} << QStringLiteral("/music.d/song.aud");
    QTest::newRow("backslash and colon are ordinary characters")
        << QStringList{QStringLiteral("C:\\Music\\song")} << QStringLiteral("/opt/sonorel/bin/C:\\Music\\song.aud");
    QTest::newRow("absolute name with extension unchanged")
        << QStringList{QStringLiteral("/tmp/a.b/c.aud")} << QStringLiteral("/tmp/a.b/c.aud");
}

void TestCommandLine::fileName()
{
    QFETCH(QStringList, Arguments);
    QFETCH(QString, Name);
    QCOMPARE(CommandLineFileName(Arguments, QStringLiteral("/opt/sonorel/bin")), Name);
}

QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
