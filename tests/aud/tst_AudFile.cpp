#include "AudFixture.h"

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
    void OpenFailsQuietly();
    // Reading at the end is a short read, not an error; positioning is from the start.
    void ShortReadAtEnd();
    // Failed reads and positionings raise EInOutError with a text that says why.
    void FailuresRaiseInOutError_data();
    void FailuresRaiseInOutError();

private:
    QTemporaryDir FDir;
    QString FPath;
};

void TestAudFile::initTestCase()
{
    QVERIFY(FDir.isValid());
    FPath = FDir.filePath(QStringLiteral("ten.bin"));
    QVERIFY(AudFixture::WriteFile(FPath, QByteArrayLiteral("0123456789")));
}

void TestAudFile::OpenFailsQuietly()
{
    TAudFile File;
    QVERIFY(!File.Open(FDir.filePath(QStringLiteral("missing.aud")).toStdString()));
    QVERIFY(!File.IsOpen());
}

void TestAudFile::ShortReadAtEnd()
{
    TAudFile File;
    QVERIFY(File.Open(FPath.toStdString()));
    char Bytes[16] = {};
    File.Seek(6);
    QCOMPARE(File.Read(Bytes, 16), std::size_t{4});
    QCOMPARE(QByteArray(Bytes, 4), QByteArrayLiteral("6789"));
    QCOMPARE(File.Read(Bytes, 16), std::size_t{0});
    File.Seek(100); // beyond the end: reads then return nothing
    QCOMPARE(File.Read(Bytes, 1), std::size_t{0});
}

void TestAudFile::FailuresRaiseInOutError_data()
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
    QTest::newRow("read from a directory") << FDir.path() << Read << QStringLiteral("Is a directory");
    QTest::newRow("seek to a negative offset") << FPath << TAction([](TAudFile& File) { File.Seek(-1); })
                                               << QStringLiteral("Invalid argument");
    QTest::newRow("read from a closed file") << QString() << Read << QStringLiteral("no file is open");
    QTest::newRow("seek in a closed file") << QString() << Seek << QStringLiteral("no file is open");
}

void TestAudFile::FailuresRaiseInOutError()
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
        QFAIL("no EInOutError raised");
    } catch (const EInOutError& Error) {
        const QString Text = QString::fromUtf8(Error.what());
        QVERIFY2(Text.contains(Reason), qPrintable(Text));
        if (!Path.isEmpty())
            QVERIFY2(Text.contains(Path), qPrintable(Text));
    }
}

QTEST_APPLESS_MAIN(TestAudFile)
#include "tst_AudFile.moc"
