#include "OptionsFile.h"
#include "app/Settings.h"

#include <QDir>
#include <QTest>

// The store is the machine-wide INI file under the first directory of XDG_CONFIG_DIRS,
// pointed here at a directory of this suite's own before the first use of QSettings.
class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    // Exactly 1 reads as on; a missing value or any other integer gives the default.
    void readRules_data();
    void readRules();
    // A value that is not an integer raises, naming the value.
    void readRaisesOnOtherTypes_data();
    void readRaisesOnOtherTypes();
    // Writes store 1 or 0, replace what was there (also a value of another type) and
    // create the file and its directory when missing.
    void writeStoresOneOrZero();
    // A store that cannot be written raises, naming the value.
    void writeFailureRaises();
    // Several options in one save: a file that already holds every value as that very
    // number is left untouched; otherwise all of them are written.
    void writeSeveral_data();
    void writeSeveral();

private:
    TOptionsFile FOptions;
};

void TestSettings::initTestCase() { QVERIFY(FOptions.IsValid()); }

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
    QTest::newRow("text") << QByteArray("[General]\nRewind=yes\n");
    QTest::newRow("fraction") << QByteArray("[General]\nRewind=1.0\n");
    QTest::newRow("empty") << QByteArray("[General]\nRewind=\n");
    QTest::newRow("list") << QByteArray("[General]\nRewind=1, 1\n");
    QTest::newRow("hexadecimal") << QByteArray("[General]\nRewind=0x1\n");
}

void TestSettings::readRaisesOnOtherTypes()
{
    QFETCH(QByteArray, Ini);
    QVERIFY(FOptions.Write(Ini));
    try {
        ReadSetting(QStringLiteral("Rewind"), false);
        QFAIL("no exception");
    } catch (const ERegistryException& Error) {
        QCOMPARE(QString::fromUtf8(Error.what()), QStringLiteral("Invalid data type for 'Rewind'"));
    }
}

void TestSettings::writeStoresOneOrZero()
{
    WriteSetting(QStringLiteral("Repeat"), true);
    WriteSetting(QStringLiteral("Rewind"), false);
    QVERIFY(FOptions.Read().contains("Repeat=1"));
    QVERIFY(FOptions.Read().contains("Rewind=0"));
    QCOMPARE(ReadSetting(QStringLiteral("Repeat"), false), true);

    QVERIFY(FOptions.Write("[General]\nRepeat=garbage\nRewind=7\n"));
    WriteSetting(QStringLiteral("Repeat"), false);
    WriteSetting(QStringLiteral("Rewind"), true);
    QCOMPARE(ReadSetting(QStringLiteral("Repeat"), true), true); // 0 gives the default
    QCOMPARE(ReadSetting(QStringLiteral("Repeat"), false), false);
    QCOMPARE(ReadSetting(QStringLiteral("Rewind"), false), true);
}

void TestSettings::writeFailureRaises()
{
    // A directory where the file should be: no user, root included, can write it.
    QVERIFY(QDir().mkpath(FOptions.Path()));
    try {
        WriteSetting(QStringLiteral("Rewind"), true);
        QFAIL("no exception");
    } catch (const ERegistryException& Error) {
        QCOMPARE(QString::fromUtf8(Error.what()), QStringLiteral("Failed to set data for 'Rewind'"));
    }
}

void TestSettings::writeSeveral_data()
{
    QTest::addColumn<QByteArray>("Ini");
    QTest::addColumn<QByteArray>("Stored");
    // QSettings would write these without the spaces: an unchanged file was not saved.
    QTest::newRow("both held: untouched")
        << QByteArray("[General]\nRepeat = 1\nRewind = 0\n") << QByteArray("[General]\nRepeat = 1\nRewind = 0\n");
    QTest::newRow("one differs: both written")
        << QByteArray("[General]\nRepeat = 1\nRewind = 1\n") << QByteArray("[General]\nRepeat=1\nRewind=0\n");
    QTest::newRow("another spelling of 1")
        << QByteArray("[General]\nRepeat = 01\nRewind = 0\n") << QByteArray("[General]\nRepeat=1\nRewind=0\n");
    QTest::newRow("one missing") << QByteArray("[General]\nRepeat = 1\n")
                                 << QByteArray("[General]\nRepeat=1\nRewind=0\n");
    QTest::newRow("no file") << QByteArray() << QByteArray("[General]\nRepeat=1\nRewind=0\n");
}

void TestSettings::writeSeveral()
{
    QFETCH(QByteArray, Ini);
    QFETCH(QByteArray, Stored);
    if (!Ini.isNull())
        QVERIFY(FOptions.Write(Ini));
    QCOMPARE(WriteSettings({{QStringLiteral("Repeat"), true}, {QStringLiteral("Rewind"), false}}), QStringList());
    QCOMPARE(FOptions.Read(), Stored);

    // A store that cannot be written names every option, even one it holds already.
    FOptions.Remove();
    QVERIFY(QDir().mkpath(FOptions.Path()));
    QCOMPARE(WriteSettings({{QStringLiteral("Repeat"), true}, {QStringLiteral("Rewind"), false}}),
             QStringList({QStringLiteral("Failed to set data for 'Repeat'"),
                          QStringLiteral("Failed to set data for 'Rewind'")}));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
