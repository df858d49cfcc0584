// The command line: how the arguments are split around Qt's options, how the file is
// found, and the program itself started with --help, --version, Qt's options, "--" and
// a name that is not valid UTF-8.
#include "TestFiles.h"

#include "app/CommandLine.h"
#include "app/SoundFirst.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

const QString Program = QStringLiteral(SONOREL_BINARY_DIR "/app/sonorel");

// Makes each entry under Folder: a name ending in "/" as a folder, any other as a
// file (with its folders).
bool MakeEntries(const QByteArray& Folder, const QByteArrayList& Entries)
{
    for (const QByteArray& Entry : Entries) {
        const QByteArray Path = Folder + '/' + Entry;
        const bool Made = Entry.endsWith('/')
            ? ::mkdir(Path.constData(), 0755) == 0
            : QDir().mkpath(QFile::decodeName(Path.left(Path.lastIndexOf('/')))) && WriteNativeFile(Path, "AUD");
        if (!Made)
            return false;
    }
    return true;
}

// The environment of a user's session without any display: no X11, no Wayland, no
// platform chosen, and options kept in a throw-away folder.
QProcessEnvironment NoDisplay(const QString& ConfigFolder)
{
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    for (const QString& Name :
         {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM")})
        Environment.remove(Name);
    Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), ConfigFolder);
    Environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), ConfigFolder);
    Environment.insert(QStringLiteral("SONOREL_AUDIO"), QStringLiteral("sim")); // buffers play at once
    return Environment;
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    // --help and --version only alone; the arguments split at the first "--", Qt seeing
    // only those before it.
    void parse_data();
    void parse();
    // The file the words name, looked for in the current folder, then the program's.
    void fileName_data();
    void fileName();
    // Several words: the joined name first; several files only when each word names one.
    void fileNames_data();
    void fileNames();
    // --help and --version print and exit 0 with no display to connect to.
    void helpAndVersion_data();
    void helpAndVersion();
    // The program started with Qt's options, "--" and a file name that reads like an
    // option, or one that is not valid UTF-8, found in the current folder: it plays the
    // file (on the simulated device) and exits by itself.
    void programPlaysNamedFile_data();
    void programPlaysNamedFile();
    // Several files named: the program plays each in turn and exits after the last.
    void programPlaysSeveralFiles();

private:
    QString FStartFolder;
    std::unique_ptr<QTemporaryDir> FRoot;
};

void TestCommandLine::init()
{
    FStartFolder = QDir::currentPath();
    FRoot = std::make_unique<QTemporaryDir>();
    QVERIFY(FRoot->isValid());
}

void TestCommandLine::cleanup()
{
    QDir::setCurrent(FStartFolder);
    FRoot.reset();
}

void TestCommandLine::parse_data()
{
    QTest::addColumn<QByteArrayList>("Arguments"); // without the program's name
    QTest::addColumn<int>("Request");
    QTest::addColumn<QByteArrayList>("ForQt"); // without the program's name
    QTest::addColumn<QByteArrayList>("AfterOptions");
    const int Run = TCommandLine::crRun;
    QTest::newRow("nothing") << QByteArrayList{} << Run << QByteArrayList{} << QByteArrayList{};
    QTest::newRow("--help alone") << QByteArrayList{"--help"} << int(TCommandLine::crHelp) << QByteArrayList{"--help"}
                                  << QByteArrayList{};
    QTest::newRow("-h alone") << QByteArrayList{"-h"} << int(TCommandLine::crHelp) << QByteArrayList{"-h"}
                              << QByteArrayList{};
    QTest::newRow("--version alone") << QByteArrayList{"--version"} << int(TCommandLine::crVersion)
                                     << QByteArrayList{"--version"} << QByteArrayList{};
    QTest::newRow("--help with more is a name")
        << QByteArrayList{"--help", "me"} << Run << QByteArrayList{"--help", "me"} << QByteArrayList{};
    QTest::newRow("--version after -- is a name")
        << QByteArrayList{"--", "--version"} << Run << QByteArrayList{} << QByteArrayList{"--version"};
    QTest::newRow("Qt's options before --, a name like one after")
        << QByteArrayList{"-style", "fusion", "--", "-style"} << Run << QByteArrayList{"-style", "fusion"}
        << QByteArrayList{"-style"};
    QTest::newRow("only the first -- ends the options") << QByteArrayList{"my", "--", "song", "--", "x"} << Run
                                                        << QByteArrayList{"my"} << QByteArrayList{"song", "--", "x"};
}

void TestCommandLine::parse()
{
    QFETCH(QByteArrayList, Arguments);
    QFETCH(int, Request);
    QFETCH(QByteArrayList, ForQt);
    QFETCH(QByteArrayList, AfterOptions);
    Arguments.prepend("sonorel");
    std::vector<char*> Argv;
    for (QByteArray& Argument : Arguments)
        Argv.push_back(Argument.data());
    const TCommandLine Line = ParseCommandLine(static_cast<int>(Argv.size()), Argv.data());
    QCOMPARE(int(Line.Request), Request);
    QCOMPARE(Line.QtArguments.size(), std::size_t(ForQt.size()) + 2);
    QCOMPARE(Line.QtArguments.front(), Argv.front());
    QCOMPARE(Line.QtArguments.back(), nullptr);
    QByteArrayList SeenByQt;
    for (std::size_t Index = 1; Index + 1 < Line.QtArguments.size(); ++Index)
        SeenByQt << QByteArray(Line.QtArguments[Index]);
    QCOMPARE(SeenByQt, ForQt);
    QCOMPARE(ByteArraysOf(Line.AfterOptions), AfterOptions);
}

void TestCommandLine::fileName_data()
{
    // "here" is the current folder, "prog" the program's; <here> and <prog> in a name
    // or a result stand for their full paths.
    QTest::addColumn<QByteArrayList>("Words");
    QTest::addColumn<QByteArrayList>("Here");
    QTest::addColumn<QByteArrayList>("Prog");
    QTest::addColumn<QByteArray>("Name");
    using L = QByteArrayList;
    QTest::newRow("current folder before the program's")
        << L{"song"} << L{"song.aud"} << L{"song.aud"} << QByteArray("song.aud");
    QTest::newRow("program's folder when not in the current one")
        << L{"song"} << L{} << L{"song.aud"} << QByteArray("<prog>/song.aud");
    QTest::newRow("name as given before .aud appended")
        << L{"song"} << L{"song", "song.aud"} << L{} << QByteArray("song");
    QTest::newRow("as given in the program's folder, with .aud in the current")
        << L{"song"} << L{"song.aud"} << L{"song"} << QByteArray("song.aud");
    QTest::newRow("as given in the program's folder only")
        << L{"song"} << L{} << L{"song"} << QByteArray("<prog>/song");
    QTest::newRow("a folder of that name is passed over")
        << L{"song"} << L{"song/", "song.aud"} << L{} << QByteArray("song.aud");
    QTest::newRow("found nowhere: the current folder's name with .aud")
        << L{"song"} << L{} << L{} << QByteArray("song.aud");
    QTest::newRow("found nowhere, with an extension") << L{"song.AUD"} << L{} << L{} << QByteArray("song.AUD");
    QTest::newRow("final point counts as an extension") << L{"song."} << L{} << L{"song..aud"} << QByteArray("song.");
    QTest::newRow("two unquoted words joined with one blank")
        << L{"my", "song"} << L{"my song.aud"} << L{} << QByteArray("my song.aud");
    QTest::newRow("quoted argument keeps its double blank")
        << L{"my  song.aud"} << L{} << L{"my  song.aud"} << QByteArray("<prog>/my  song.aud");
    QTest::newRow("relative folder: never the program's")
        << L{"sub/song"} << L{} << L{"sub/song.aud"} << QByteArray("sub/song.aud");
    QTest::newRow("relative folder from the current one")
        << L{"sub/song"} << L{"sub/song"} << L{} << QByteArray("sub/song");
    QTest::newRow("point only in the folder part")
        << L{"<here>/music.d/song"} << L{"music.d/song.aud"} << L{} << QByteArray("<here>/music.d/song.aud");
    QTest::newRow("backslash and colon are ordinary characters")
        << L{"C:\\Music\\song"} << L{} << L{"C:\\Music\\song.aud"} << QByteArray("<prog>/C:\\Music\\song.aud");
    QTest::newRow("not valid UTF-8: the bytes as given")
        << L{"lat\xe9in"} << L{"lat\xe9in.aud"} << L{} << QByteArray("lat\xe9in.aud");
}

void TestCommandLine::fileName()
{
    QFETCH(QByteArrayList, Words);
    QFETCH(QByteArrayList, Here);
    QFETCH(QByteArrayList, Prog);
    QFETCH(QByteArray, Name);
    const QByteArray HereFolder = QFile::encodeName(FRoot->filePath(QStringLiteral("here")));
    const QByteArray ProgFolder = QFile::encodeName(FRoot->filePath(QStringLiteral("prog")));
    QVERIFY(QDir().mkpath(QFile::decodeName(HereFolder)) && QDir().mkpath(QFile::decodeName(ProgFolder)));
    QVERIFY(MakeEntries(HereFolder, Here));
    QVERIFY(MakeEntries(ProgFolder, Prog));
    QVERIFY(QDir::setCurrent(QFile::decodeName(HereFolder)));
    for (QByteArray& Word : Words)
        Word.replace("<here>", HereFolder);
    Name.replace("<here>", HereFolder).replace("<prog>", ProgFolder);
    QCOMPARE(QByteArray::fromStdString(CommandLineFileName(StringsOf(Words), ProgFolder.toStdString())), Name);
}

void TestCommandLine::fileNames_data()
{
    // As fileName: "here" the current folder, "prog" the program's.
    QTest::addColumn<QByteArrayList>("Words");
    QTest::addColumn<QByteArrayList>("Here");
    QTest::addColumn<QByteArrayList>("Prog");
    QTest::addColumn<QByteArrayList>("Names");
    using L = QByteArrayList;
    QTest::newRow("one word") << L{"song"} << L{"song.aud"} << L{} << L{"song.aud"};
    QTest::newRow("joined name first, though each word names a file")
        << L{"my", "song"} << L{"my song.aud", "my.aud", "song.aud"} << L{} << L{"my song.aud"};
    QTest::newRow("each word a file, in the words' order")
        << L{"b", "a.aud", "c"} << L{"a.aud", "b.aud", "c"} << L{} << L{"b.aud", "a.aud", "c"};
    QTest::newRow("each word looked for as one name is")
        << L{"one", "two"} << L{"one.aud"} << L{"two.aud"} << L{"one.aud", "<prog>/two.aud"};
    QTest::newRow("one word names nothing: the joined name")
        << L{"one", "missing"} << L{"one.aud"} << L{} << L{"one missing.aud"};
    QTest::newRow("a folder is no file") << L{"one", "sub"} << L{"one.aud", "sub/"} << L{} << L{"one sub.aud"};
    QTest::newRow("the same file twice plays twice") << L{"a", "a"} << L{"a.aud"} << L{} << L{"a.aud", "a.aud"};
}

void TestCommandLine::fileNames()
{
    QFETCH(QByteArrayList, Words);
    QFETCH(QByteArrayList, Here);
    QFETCH(QByteArrayList, Prog);
    QFETCH(QByteArrayList, Names);
    const QByteArray HereFolder = QFile::encodeName(FRoot->filePath(QStringLiteral("here")));
    const QByteArray ProgFolder = QFile::encodeName(FRoot->filePath(QStringLiteral("prog")));
    QVERIFY(QDir().mkpath(QFile::decodeName(HereFolder)) && QDir().mkpath(QFile::decodeName(ProgFolder)));
    QVERIFY(MakeEntries(HereFolder, Here));
    QVERIFY(MakeEntries(ProgFolder, Prog));
    QVERIFY(QDir::setCurrent(QFile::decodeName(HereFolder)));
    for (QByteArray& Name : Names)
        Name.replace("<prog>", ProgFolder);
    QCOMPARE(ByteArraysOf(CommandLineFileNames(StringsOf(Words), ProgFolder.toStdString())), Names);
}

void TestCommandLine::helpAndVersion_data()
{
    QTest::addColumn<QString>("Argument");
    QTest::addColumn<QByteArray>("Printed");
    QTest::newRow("--help") << QStringLiteral("--help") << QByteArray(UsageText());
    QTest::newRow("-h") << QStringLiteral("-h") << QByteArray(UsageText());
    QTest::newRow("--version") << QStringLiteral("--version") << QByteArray(VersionText());
}

void TestCommandLine::helpAndVersion()
{
    QFETCH(QString, Argument);
    QFETCH(QByteArray, Printed);
    QVERIFY(Printed.contains("sonorel") || Printed.contains("Sonorel"));
    QProcess Sonorel;
    Sonorel.setProcessEnvironment(NoDisplay(FRoot->path()));
    Sonorel.start(Program, {Argument});
    QVERIFY(Sonorel.waitForFinished(20000));
    QCOMPARE(Sonorel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Sonorel.exitCode(), 0);
    QCOMPARE(Sonorel.readAllStandardOutput(), Printed);
    QCOMPARE(Sonorel.readAllStandardError(), QByteArray());
}

void TestCommandLine::programPlaysNamedFile_data()
{
    QTest::addColumn<QByteArray>("FileName");  // in the current folder
    QTest::addColumn<QByteArray>("Arguments"); // for the shell, after the program's name
    // Without Qt's options among the words the program file starts the sound before it
    // loads Qt, or, for a name that is not valid UTF-8, the model starts it before the
    // window is built; with them, the window's first show starts it.
    QTest::addColumn<bool>("PlatformFromEnvironment");
    QTest::newRow("Qt's options, then -- and a name like an option")
        << QByteArray("-style.aud") << QByteArray("-platform offscreen -style fusion -- -style") << false;
    // The shell's printf makes the byte 0xE9: QProcess would pass the name as UTF-8.
    QTest::newRow("a name that is not valid UTF-8")
        << QByteArray("lat\xe9in.aud") << QByteArray("-platform offscreen \"$(printf 'lat\\351in')\"") << false;
    QTest::newRow("sound first: a name that is not valid UTF-8")
        << QByteArray("lat\xe9in.aud") << QByteArray("\"$(printf 'lat\\351in')\"") << true;
    QTest::newRow("sound first: -- and a name like an option")
        << QByteArray("-style.aud") << QByteArray("-- -style") << true;
}

void TestCommandLine::programPlaysNamedFile()
{
    QFETCH(QByteArray, FileName);
    QFETCH(QByteArray, Arguments);
    QFETCH(bool, PlatformFromEnvironment);
    QVERIFY(QFile::exists(Program));
    const QByteArray Folder = QFile::encodeName(FRoot->path());
    QVERIFY(WriteNativeFile(Folder + '/' + FileName, AudBytes({.Chunks = AudBuilder::FullChunks(4)})));
    QProcess Sonorel;
    QProcessEnvironment Environment = NoDisplay(FRoot->path());
    if (PlatformFromEnvironment)
        Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    Sonorel.setProcessEnvironment(Environment);
    Sonorel.setWorkingDirectory(FRoot->path());
    Sonorel.setProcessChannelMode(QProcess::ForwardedChannels);
    Sonorel.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("exec \"$0\" ") + QString::fromLatin1(Arguments), Program});
    // A file that could not be opened leaves the window open with a message: no exit.
    const bool Exited = Sonorel.waitForFinished(20000);
    if (!Exited) {
        Sonorel.kill();
        Sonorel.waitForFinished();
    }
    QVERIFY2(Exited, "did not play the file and exit by itself");
    QCOMPARE(Sonorel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Sonorel.exitCode(), 0);
}

void TestCommandLine::programPlaysSeveralFiles()
{
    QVERIFY(QFile::exists(Program));
    for (const char* Name : {"first.aud", "second.aud"})
        QVERIFY(WriteFile(FRoot->filePath(QString::fromLatin1(Name)), AudBytes({.Chunks = AudBuilder::FullChunks(4)})));
    QProcess Sonorel;
    QProcessEnvironment Environment = NoDisplay(FRoot->path());
    Environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("sonorel.app=true"));
    Sonorel.setProcessEnvironment(Environment);
    Sonorel.setWorkingDirectory(FRoot->path());
    Sonorel.start(
        Program,
        {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("first"), QStringLiteral("second")});
    const bool Exited = Sonorel.waitForFinished(20000);
    if (!Exited) {
        Sonorel.kill();
        Sonorel.waitForFinished();
    }
    QVERIFY2(Exited, "did not play the files and exit by itself");
    QCOMPARE(Sonorel.exitCode(), 0);
    // The log names each file loaded and each start, in order.
    QStringList Seen;
    for (const QString& Line : QString::fromUtf8(Sonorel.readAllStandardError()).split(u'\n'))
        if (Line.contains(QStringLiteral("loaded first.aud")) || Line.contains(QStringLiteral("loaded second.aud"))
            || Line.endsWith(QStringLiteral("state: playing")))
            Seen << Line.mid(Line.indexOf(QStringLiteral("sonorel.app")));
    QCOMPARE(Seen.size(), 4);
    QVERIFY2(Seen[0].contains(QStringLiteral("first.aud")) && Seen[1].endsWith(QStringLiteral("playing"))
                 && Seen[2].contains(QStringLiteral("second.aud")) && Seen[3].endsWith(QStringLiteral("playing")),
             qPrintable(Seen.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
