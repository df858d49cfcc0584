/*
 * Checks the text forms of a playing time and of zero padding against fixed tables. Qt Test calls
 * a slot ending in _data first, then runs the slot of the same name once for each row, so a
 * failure is reported under its row's name. The rows share no state and can run in any order.
 */
#include "app/TimeText.h"

#include <QTest>

#include <limits>

class TestTimeText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Byte counts at 44100 a second (16-bit mono at 22050 Hz) become minutes, seconds
    // and hundredths, each part counting complete units only and padded to two digits.
    void timeText_data();
    void timeText();
    // The same at the byte rate of any file: 16-bit or 8-bit, mono or stereo.
    void timeTextAtRate_data();
    void timeTextAtRate();
    // Padding puts zeros in front up to the width and leaves longer texts alone.
    void padZeros_data();
    void padZeros();
};

void TestTimeText::timeText_data()
{
    // QFETCH needs the same column name and type as given here; qint32 is int, so the plain
    // literals below fit.
    QTest::addColumn<qint32>("Bytes");
    QTest::addColumn<QString>("Text");
    QTest::newRow("nothing") << 0 << QStringLiteral("00:00,00");
    QTest::newRow("one byte short of a hundredth") << 440 << QStringLiteral("00:00,00");
    QTest::newRow("one hundredth") << 441 << QStringLiteral("00:00,01");
    QTest::newRow("one second") << 44100 << QStringLiteral("00:01,00");
    QTest::newRow("one and a half seconds, never rounded up") << 66150 << QStringLiteral("00:01,50");
    // 88199 leaves 44099 bytes after one second, and 44099 * 100 / 44100 is cut to 99, so nothing
    // carries into the seconds.
    QTest::newRow("one byte short of two seconds") << 88199 << QStringLiteral("00:01,99");
    QTest::newRow("one minute") << 2646000 << QStringLiteral("01:00,00");
    QTest::newRow("59.99 seconds") << 2645999 << QStringLiteral("00:59,99");
    QTest::newRow("100 minutes: minutes have no limit") << 264600000 << QStringLiteral("100:00,00");
    // 48695 whole seconds are 811:35; the 34147 bytes left give 77 hundredths. Multiplying the
    // whole count by 100 would not fit in 32 bits.
    QTest::newRow("largest count") << std::numeric_limits<qint32>::max() << QStringLiteral("811:35,77");
    // A size of 2^31 bytes read as a signed 32-bit number is -2147483648; negative counts must
    // show as zero time.
    QTest::newRow("negative count from a 2 GiB header")
        << std::numeric_limits<qint32>::min() << QStringLiteral("00:00,00");
    QTest::newRow("minus one") << -1 << QStringLiteral("00:00,00");
}

void TestTimeText::timeText()
{
    QFETCH(qint32, Bytes);
    QFETCH(QString, Text);
    QCOMPARE(TimeText(Bytes, 44100), Text);
}

void TestTimeText::timeTextAtRate_data()
{
    QTest::addColumn<qint32>("Bytes");
    QTest::addColumn<qint32>("BytesPerSecond");
    QTest::addColumn<QString>("Text");
    QTest::newRow("five seconds of 16-bit mono at 11025 Hz") << 110250 << 22050 << QStringLiteral("00:05,00");
    QTest::newRow("five seconds of 16-bit stereo at 44100 Hz") << 882000 << 176400 << QStringLiteral("00:05,00");
    QTest::newRow("one byte short of it") << 881999 << 176400 << QStringLiteral("00:04,99");
    // Same bytes and rate as the 16-bit row at 11025 Hz: only bytes per second matter, not the
    // format behind them.
    QTest::newRow("five seconds of 8-bit mono at 22050 Hz") << 110250 << 22050 << QStringLiteral("00:05,00");
    QTest::newRow("largest count at the largest rate")
        << std::numeric_limits<qint32>::max() << 262140 << QStringLiteral("136:32,12");
}

void TestTimeText::timeTextAtRate()
{
    QFETCH(qint32, Bytes);
    QFETCH(qint32, BytesPerSecond);
    QFETCH(QString, Text);
    QCOMPARE(TimeText(Bytes, BytesPerSecond), Text);
}

void TestTimeText::padZeros_data()
{
    QTest::addColumn<QString>("Text");
    QTest::addColumn<int>("Width");
    QTest::addColumn<QString>("Padded");
    QTest::newRow("empty") << QString() << 2 << QStringLiteral("00");
    QTest::newRow("one digit") << QStringLiteral("7") << 2 << QStringLiteral("07");
    QTest::newRow("exactly wide") << QStringLiteral("42") << 2 << QStringLiteral("42");
    QTest::newRow("wider than asked") << QStringLiteral("123") << 2 << QStringLiteral("123");
    QTest::newRow("width zero") << QStringLiteral("5") << 0 << QStringLiteral("5");
    // 255 is the largest width std::uint8_t can hold: 254 zeros and the digit.
    QTest::newRow("wide width") << QStringLiteral("5") << 255 << QString(254, u'0') + u'5';
}

void TestTimeText::padZeros()
{
    QFETCH(QString, Text);
    QFETCH(int, Width);
    QFETCH(QString, Padded);
    // The cast wraps above 255 (256 would become 0), so rows must keep Width within 0 to 255.
    QCOMPARE(PadZeros(Text, static_cast<std::uint8_t>(Width)), Padded);
}

// Runs the tests without creating an application object, so they must not need an event loop.
QTEST_APPLESS_MAIN(TestTimeText)
#include "tst_timetext.moc"
