#include "resources/ResourcePaths.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QSet>
#include <QtTest>

class TestResources : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pictures_data()
    {
        QTest::addColumn<QString>("Path");
        QTest::addColumn<QSize>("Size");
        QTest::addColumn<int>("MaxColours"); // transparency counted as a colour
        QTest::newRow("icon 32") << SonorelResources::Icon32() << QSize(32, 32) << 16;
        QTest::newRow("icon 16") << SonorelResources::Icon16() << QSize(16, 16) << 16;
        QTest::newRow("paper") << SonorelResources::Paper() << QSize(160, 160) << 11;
        QTest::newRow("hand cursor") << SonorelResources::HandCursor() << QSize(32, 32) << 3;
    }

    // Every picture is in the program's resources at its size and within its colours.
    void pictures()
    {
        QFETCH(QString, Path);
        QFETCH(QSize, Size);
        QFETCH(int, MaxColours);
        const QImage Picture(Path);
        QVERIFY2(!Picture.isNull(), qPrintable(Path));
        QCOMPARE(Picture.size(), Size);
        QSet<QRgb> Colours;
        for (int Y = 0; Y < Picture.height(); ++Y)
            for (int X = 0; X < Picture.width(); ++X)
                Colours.insert(Picture.pixel(X, Y));
        QVERIFY2(Colours.size() <= MaxColours, qPrintable(QString::number(Colours.size())));
        QVERIFY(Colours.size() > 2);
    }

    // The paper is light enough that black text stays readable on every pixel of it.
    void paperIsLight()
    {
        const QImage Paper(SonorelResources::Paper());
        int Darkest = 255;
        for (int Y = 0; Y < Paper.height(); ++Y)
            for (int X = 0; X < Paper.width(); ++X)
                Darkest = std::min(Darkest, qGray(Paper.pixel(X, Y)));
        QVERIFY2(Darkest >= 150, qPrintable(QString::number(Darkest)));
    }

    // The hand's hot spot 5,0 is the tip of the finger: drawn, with nothing drawn above
    // or to the left of the fingertip on the top row.
    void handHotSpotIsTheFingertip()
    {
        const QImage Hand = QImage(SonorelResources::HandCursor()).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(qAlpha(Hand.pixel(SonorelResources::HandCursorHotX, SonorelResources::HandCursorHotY)), 255);
        for (int X = 0; X < SonorelResources::HandCursorHotX; ++X)
            QCOMPARE(qAlpha(Hand.pixel(X, 0)), 0);
        QCOMPARE(qAlpha(Hand.pixel(0, 0)), 0); // the corner is see-through
        QCOMPARE(qAlpha(Hand.pixel(31, 31)), 0);
    }

    // The scalable icon renders: yellow on a transparent ground.
    void scalableIcon()
    {
        const QIcon Icon(SonorelResources::IconSvg());
        const QImage Large = Icon.pixmap(QSize(128, 128)).toImage();
        QCOMPARE(Large.size(), QSize(128, 128));
        // Some yellow is there, and the corners are transparent.
        bool Yellow = false;
        for (int Y = 0; Y < 128 && !Yellow; ++Y)
            for (int X = 0; X < 128 && !Yellow; ++X) {
                const QColor C = Large.pixelColor(X, Y);
                Yellow = C.alpha() == 255 && C.red() > 200 && C.green() > 180 && C.blue() < 100;
            }
        QVERIFY(Yellow);
        QCOMPARE(Large.pixelColor(0, 0).alpha(), 0);
    }
};

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
