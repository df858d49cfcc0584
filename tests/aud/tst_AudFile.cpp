/*
 * Tests TAudFile against real files in a temporary directory: opening, reading, seeking and the
 * errors it raises. Qt Test runs initTestCase first, which writes the ten bytes at FPath that the
 * end-of-file and negative-seek cases use; the other cases that need contents write files of their
 * own. The failure test pairs a data function, whose rows carry a callable and the expected
 * reason, with a body that opens the file and runs the callable.
 */
#include "TestFiles.h"

#include "aud/AudFile.h"
#include "aud/InOutError.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using TFileAction = std::function<void(TAudFile&)>;
Q_DECLARE_METATYPE(TFileAction)

class TestAudFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // A file that does not exist is not opened, and nothing is raised.
    void openFailsQuietly();
    // Reading at the end is a short read, not an error; positioning is from the start.
    void shortReadAtEnd();
    // Reads of any size, across the read-ahead and after seeks, return the file's bytes.
    void readsInPieces();
    // Bytes another program appends after the end has been met are read too.
    void readsWhatWasAppended();
    // Failed reads and positionings raise EInOutError with a text that says why.
    void failuresRaiseInOutError_data();
    void failuresRaiseInOutError();

private:
    // Removed with its contents when the test object is destroyed, so the files last through all
    // the tests.
    QTemporaryDir FDir;
    QString FPath;
};

void TestAudFile::initTestCase()
{
    QVERIFY(FDir.isValid());
    FPath = FDir.filePath(QStringLiteral("ten.bin"));
    QVERIFY(WriteFile(FPath, QByteArrayLiteral("0123456789")));
}

void TestAudFile::openFailsQuietly()
{
    TAudFile File;
    QVERIFY(!File.Open(FDir.filePath(QStringLiteral("missing.aud")).toStdString()));
    QVERIFY(!File.IsOpen());
}

void TestAudFile::shortReadAtEnd()
{
    TAudFile File;
    QVERIFY(File.Open(FPath.toStdString()));
    char Bytes[16] = {};
    // Four of the ten bytes remain for a request of 16.
    File.Seek(6);
    QCOMPARE(File.Read(Bytes, 16), std::size_t{4});
    QCOMPARE(QByteArray(Bytes, 4), QByteArrayLiteral("6789"));
    QCOMPARE(File.Read(Bytes, 16), std::size_t{0});
    File.Seek(100); // beyond the end: reads then return nothing
    QCOMPARE(File.Read(Bytes, 1), std::size_t{0});
}

void TestAudFile::readsInPieces()
{
    QByteArray Contents(static_cast<qsizetype>(3 * TAudFile::ReadAheadSize + 1234), '\0');
    for (qsizetype I = 0; I < Contents.size(); ++I)
        Contents[I] = static_cast<char>((I * 7 + I / 251) & 0xFF);
    const QString Path = FDir.filePath(QStringLiteral("pieces.bin"));
    QVERIFY(WriteFile(Path, Contents));

    TAudFile File;
    QVERIFY(File.Open(Path.toStdString()));
    QByteArray Read;
    const std::size_t Sizes[] = {12, 8, 512, 8, 70000, 1, 65536, 999};
    for (std::size_t Index = 0; Read.size() < Contents.size(); ++Index) {
        QByteArray Piece(static_cast<qsizetype>(Sizes[Index % std::size(Sizes)]), '\0');
        Piece.truncate(static_cast<qsizetype>(File.Read(Piece.data(), static_cast<std::size_t>(Piece.size()))));
        // A read that returns nothing too early must end the test here, or the loop would never
        // finish.
        QVERIFY(!Piece.isEmpty());
        Read += Piece;
    }
    QCOMPARE(Read, Contents);

    // The loop above stopped at the end of the file, so the first seek goes back; 20 bytes from
    // 65530 run across 65536.
    for (const std::int64_t Offset : {std::int64_t{12}, std::int64_t{65530}, std::int64_t{100000}}) {
        File.Seek(Offset);
        char Bytes[20];
        QCOMPARE(File.Read(Bytes, sizeof Bytes), sizeof Bytes);
        QCOMPARE(QByteArray(Bytes, sizeof Bytes), Contents.mid(Offset, sizeof Bytes));
    }
}

void TestAudFile::readsWhatWasAppended()
{
    const QString Path = FDir.filePath(QStringLiteral("growing.bin"));
    QVERIFY(WriteFile(Path, QByteArrayLiteral("abc")));
    TAudFile File;
    QVERIFY(File.Open(Path.toStdString()));
    char Bytes[8] = {};
    QCOMPARE(File.Read(Bytes, 8), std::size_t{3});

    QFile Writer(Path);
    QVERIFY(Writer.open(QIODevice::Append));
    QCOMPARE(Writer.write("defg"), qint64{4});
    // QFile buffers what it writes; closing hands it to the system, so that File, still open at
    // offset 3, can read it.
    Writer.close();
    QCOMPARE(File.Read(Bytes, 8), std::size_t{4});
    QCOMPARE(QByteArray(Bytes, 4), QByteArrayLiteral("defg"));
}

void TestAudFile::failuresRaiseInOutError_data()
{
    using TAction = TFileAction;
    QTest::addColumn<QString>("Path");
    QTest::addColumn<TAction>("Action");
    QTest::addColumn<QString>("Reason");

    const TAction Read = [](TAudFile& File) {
        char Byte;
        File.Read(&Byte, 1);
    };
    const TAction Seek = [](TAudFile& File) { File.Seek(12); };
    // A directory is expected to open without error; only the read fails.
    QTest::newRow("read from a directory") << FDir.path() << Read << QStringLiteral("Is a directory");
    QTest::newRow("seek to a negative offset")
        << FPath << TAction([](TAudFile& File) { File.Seek(-1); }) << QStringLiteral("Invalid argument");
    // An empty path tells the test body to leave the file closed.
    QTest::newRow("read from a closed file") << QString() << Read << QStringLiteral("no file is open");
    QTest::newRow("seek in a closed file") << QString() << Seek << QStringLiteral("no file is open");
}

void TestAudFile::failuresRaiseInOutError()
{
    using TAction = TFileAction;
    QFETCH(QString, Path);
    QFETCH(TAction, Action);
    QFETCH(QString, Reason);

    TAudFile File;
    if (!Path.isEmpty())
        QVERIFY(File.Open(Path.toStdString()));
    try {
        Action(File);
        // Reached only when the action returned without raising.
        QFAIL("no EInOutError raised");
    } catch (const EInOutError& Error) {
        // One sentence, the file's name in quotes, the system's reason.
        const QString Text = QString::fromUtf8(Error.what());
        QVERIFY2(Text.startsWith(QStringLiteral("Cannot ")) && Text.endsWith(Reason + u'.'), qPrintable(Text));
        // With no file open there is no name to quote, so those rows check only how the text
        // starts and ends.
        if (!Path.isEmpty())
            QVERIFY2(Text.contains(u'"' + Path + QStringLiteral("\": ")), qPrintable(Text));
    }
}

QTEST_APPLESS_MAIN(TestAudFile)
#include "tst_AudFile.moc"
