// What the user sees in light and dark palettes, measured on rendered images: the tool
// bar's glyphs, the text over the dialogs' light paper, and the status bar panels,
// whose text must show whole or end in "…".
#include "app/StatusPanel.h"
#include "app/TimeText.h"
#include "app/Unit2.h"
#include "dialogs/About.h"
#include "dialogs/FileInfoUnit.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QStyleFactory>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace {

// Relative luminance and contrast ratio as the WCAG define them: 1 for equal colours,
// 21 for black on white; 4.5 is the usual minimum for text.
double Luminance(QRgb Colour)
{
    const auto Linear = [](int Channel) {
        const double Value = Channel / 255.0;
        return Value <= 0.03928 ? Value / 12.92 : std::pow((Value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * Linear(qRed(Colour)) + 0.7152 * Linear(qGreen(Colour)) + 0.0722 * Linear(qBlue(Colour));
}

double Contrast(QRgb A, QRgb B)
{
    const double La = Luminance(A), Lb = Luminance(B);
    return (std::max(La, Lb) + 0.05) / (std::min(La, Lb) + 0.05);
}

// A dark desktop theme: light text on near-black faces.
QPalette DarkPalette()
{
    QPalette Dark(QColor(53, 53, 53), QColor(42, 42, 42));
    for (auto Role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        Dark.setColor(Role, QColor(230, 230, 230));
    for (auto Role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        Dark.setColor(QPalette::Disabled, Role, QColor(120, 120, 120));
    return Dark;
}

QImage Grab(QWidget* Widget) { return Widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

QRgb MostCommon(const QImage& Image)
{
    std::map<QRgb, int> Counts;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            ++Counts[Image.pixel(X, Y)];
    return std::max_element(Counts.begin(), Counts.end(),
                            [](const auto& A, const auto& B) { return A.second < B.second; })
        ->first;
}

// What a glyph looks like on its button: the strongest contrast of its pixels against
// the button's face, and its brightest pixel.
struct TInk {
    double Contrast = 1;
    double Brightest = 0;
};

TInk GlyphInk(QWidget* Button)
{
    const QImage Image = Grab(Button);
    const QRgb Face = MostCommon(Image);
    TInk Ink;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if (Image.pixel(X, Y) != Face) {
                Ink.Contrast = std::max(Ink.Contrast, Contrast(Image.pixel(X, Y), Face));
                Ink.Brightest = std::max(Ink.Brightest, Luminance(Image.pixel(X, Y)));
            }
    return Ink;
}

// The pixels where With differs from Without, within Area: their bounding box and the
// strongest contrast of one against what is under it.
struct TDrawn {
    QRect Box;
    double Contrast = 1;
};

TDrawn Difference(const QImage& With, const QImage& Without, const QRect& Area)
{
    TDrawn Drawn;
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
        for (int X = Area.left(); X <= Area.right(); ++X)
            if (With.pixel(X, Y) != Without.pixel(X, Y)) {
                Drawn.Box |= QRect(X, Y, 1, 1);
                Drawn.Contrast = std::max(Drawn.Contrast, Contrast(With.pixel(X, Y), Without.pixel(X, Y)));
            }
    return Drawn;
}

// The size of what Text in Font leaves on an unbounded canvas.
QSize FreeInk(const QFont& Font, const QString& Text)
{
    QImage Canvas(1000, 200, QImage::Format_RGB32);
    Canvas.fill(Qt::white);
    QPainter Painter(&Canvas);
    Painter.setFont(Font);
    Painter.setPen(Qt::black);
    Painter.drawText(QPoint(20, 100), Text);
    Painter.end();
    const QImage Blank = [] {
        QImage Empty(1000, 200, QImage::Format_RGB32);
        Empty.fill(Qt::white);
        return Empty;
    }();
    return Difference(Canvas, Blank, Canvas.rect()).Box.size();
}

} // namespace

class TestAppearance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        FLight = QApplication::palette();
        QVERIFY(FLight.color(QPalette::ButtonText) == QColor(Qt::black));
    }
    void cleanup() { QApplication::setPalette(FLight); }

    // The light theme keeps the classic glyphs: solid black shapes, and disabled ones
    // in grey over a white emboss.
    void lightGlyphsClassic()
    {
        TMainform Form;
        for (const QIcon& Glyph : Form.ImageList1) {
            QSet<QRgb> Normal, Disabled;
            const QImage NormalImage = Glyph.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage DisabledImage
                = Glyph.pixmap(QSize(16, 16), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
            for (int Y = 0; Y < 16; ++Y)
                for (int X = 0; X < 16; ++X) {
                    Normal << NormalImage.pixel(X, Y);
                    Disabled << DisabledImage.pixel(X, Y);
                }
            QCOMPARE(Normal, (QSet<QRgb>{qRgba(0, 0, 0, 0), qRgb(0, 0, 0)}));
            QCOMPARE(Disabled, (QSet<QRgb>{qRgba(0, 0, 0, 0), qRgb(255, 255, 255), qRgb(128, 128, 128)}));
        }
    }

    void darkGlyphsLegible_data()
    {
        QTest::addColumn<bool>("SwitchedWhileOpen");
        QTest::newRow("dark from the start") << false;
        QTest::newRow("theme switched to dark while open") << true;
    }

    // In a dark palette the enabled glyphs stand out clearly from the face, and the
    // disabled ones are still readable but plainly dimmer, never brighter.
    void darkGlyphsLegible()
    {
        QFETCH(bool, SwitchedWhileOpen);
        if (!SwitchedWhileOpen)
            QApplication::setPalette(DarkPalette());
        TMainform Form;
        if (SwitchedWhileOpen) {
            QApplication::setPalette(DarkPalette());
            QCoreApplication::processEvents(); // the change reaches the window as an event
        }
        const TInk Enabled = GlyphInk(Form.EjectBtn);
        QVERIFY2(Enabled.Contrast >= 7, qPrintable(QString::number(Enabled.Contrast)));
        for (QToolButton* Button :
             {Form.PlayBtn, Form.StopBtn, Form.Pos1Btn, Form.BackBtn, Form.ForwardBtn, Form.EndBtn}) {
            QVERIFY(!Button->isEnabled());
            const TInk Disabled = GlyphInk(Button);
            QVERIFY2(Disabled.Contrast >= 3,
                     qPrintable(Button->accessibleName() + u' ' + QString::number(Disabled.Contrast)));
            QVERIFY2(Disabled.Contrast < Enabled.Contrast - 1, qPrintable(Button->accessibleName()));
            QVERIFY(Disabled.Brightest < Enabled.Brightest);
        }
    }

    void darkPaperText_data()
    {
        QTest::addColumn<bool>("About");
        QTest::newRow("File information") << false;
        QTest::newRow("About box") << true;
    }

    // The dialogs' paper stays light in a dark palette: every text on it is drawn dark
    // enough to read, measured against the paper under it.
    void darkPaperText()
    {
        QFETCH(bool, About);
        QApplication::setPalette(DarkPalette());
        std::unique_ptr<QDialog> Dialog;
        if (About)
            Dialog = std::make_unique<TAboutBox>();
        else
            Dialog = std::make_unique<TFileInfoForm>();
        int Texts = 0;
        for (QLabel* Label : Dialog->findChildren<QLabel*>()) {
            if (Label->text().isEmpty())
                continue; // the paper and the icon
            ++Texts;
            const QImage With = Grab(Dialog.get());
            Label->hide();
            const QImage Without = Grab(Dialog.get());
            Label->show();
            const TDrawn Drawn = Difference(With, Without, Label->geometry());
            QVERIFY2(Drawn.Contrast >= 4.5,
                     qPrintable(Label->text() + QStringLiteral(": ") + QString::number(Drawn.Contrast)));
        }
        QVERIFY(Texts >= 8);
    }

    void panelTextWhole_data()
    {
        QTest::addColumn<int>("Panel");
        QTest::addColumn<int>("FontPixels"); // 0: the window's own
        QTest::addColumn<QString>("Text");
        QTest::newRow("underscore") << 2 << 0 << QStringLiteral("my_song.aud");
        QTest::newRow("descenders") << 2 << 0 << QStringLiteral("Mgjpqy.aud");
        QTest::newRow("time") << 0 << 0 << QStringLiteral("00:00,00");
        QTest::newRow("a font too tall for the panel") << 2 << 20 << QStringLiteral("Mgjpqy_.aud");
    }

    // A panel shows its text whole: the ink drawn inside the sunken frame is exactly as
    // wide and as tall as the same text in the same font drawn without any bounds.
    void panelTextWhole()
    {
        QFETCH(int, Panel);
        QFETCH(int, FontPixels);
        QFETCH(QString, Text);
        TMainform Form;
        auto* Label = qobject_cast<TStatusPanel*>(Form.Panels[Panel]);
        QVERIFY(Label != nullptr);
        if (FontPixels > 0) {
            QFont Large = Label->font();
            Large.setPixelSize(FontPixels);
            Label->setFont(Large);
        }
        Label->setText(QString());
        const QImage Without = Grab(Label);
        Label->setText(Text);
        const QImage With = Grab(Label);
        const TDrawn Drawn = Difference(With, Without, Label->contentsRect());
        const QSize Whole = FreeInk(Label->ShownFont(), Text);
        QVERIFY2(Drawn.Box.size() == Whole,
                 qPrintable(QStringLiteral("ink %1 x %2 px, drawn without bounds %3 x %4 px")
                                .arg(Drawn.Box.width())
                                .arg(Drawn.Box.height())
                                .arg(Whole.width())
                                .arg(Whole.height())));
        QCOMPARE(Label->ShownText(), Text);
        // The window's own font is not made smaller.
        if (FontPixels == 0)
            QCOMPARE(QFontInfo(Label->ShownFont()).pixelSize(), 11);
    }

    // The underscore shows: "my_song.aud" is not drawn as "my song.aud".
    void underscoreShows()
    {
        TMainform Form;
        QLabel* Label = Form.Panels[2];
        Label->setText(QStringLiteral("my song.aud"));
        const QImage Blank = Grab(Label);
        Label->setText(QStringLiteral("my_song.aud"));
        const TDrawn Underscore = Difference(Grab(Label), Blank, Label->contentsRect());
        QVERIFY(!Underscore.Box.isEmpty());
        QVERIFY(Underscore.Box.width() >= 3);
    }

    // A name too wide for its panel ends in "…" within the panel; the panel keeps the
    // whole name and offers it as its tip. A time under an hour fits its panel whole.
    void panelElides()
    {
        TMainform Form;
        auto* Name = qobject_cast<TStatusPanel*>(Form.Panels[2]);
        QVERIFY(Name != nullptr);
        const QString Long = QStringLiteral("a_very_long_file_name_that_no_status_bar_panel_could_ever_hold.aud");
        Name->setText(Long);
        QCOMPARE(Name->text(), Long);
        const QString Shown = Name->ShownText();
        QVERIFY(Shown.endsWith(QChar(0x2026)));
        QVERIFY(Long.startsWith(Shown.chopped(1)));
        QVERIFY(Shown.size() > 5);
        QVERIFY(Name->fontMetrics().horizontalAdvance(Shown) <= Name->contentsRect().width());
        QHelpEvent Help(QEvent::ToolTip, QPoint(2, 2), Name->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(Name, &Help);
        QCOMPARE(QToolTip::text(), Long);
        QToolTip::hideText();
        // The status bar, and so the window, did not widen for it.
        QCOMPARE(Form.StatusBar1->width(), 421);

        auto* Time = qobject_cast<TStatusPanel*>(Form.Panels[1]);
        Time->setText(TimeText(44100 * 3599 + 44099, 44100)); // 59:59,99
        QCOMPARE(Time->text(), QStringLiteral("59:59,99"));
        QCOMPARE(Time->ShownText(), Time->text());
    }

    // What a panel draws follows every change of its text, size and font, also after it
    // has been drawn once: the position panel is measured once per text, not per repaint.
    void panelFollowsChanges()
    {
        TStatusPanel Panel;
        const QString Long = QStringLiteral("a_file_name_too_long_for_a_narrow_panel.aud");
        Panel.resize(80, 20);
        Panel.setText(QStringLiteral("a.aud"));
        QCOMPARE(Panel.ShownText(), QStringLiteral("a.aud"));
        Panel.setText(Long);
        QVERIFY(Panel.ShownText().endsWith(QChar(0x2026)));
        Panel.resize(2000, 20);
        QCOMPARE(Panel.ShownText(), Long);
        const int Before = Panel.sizeHint().width();

        // A new font in the same room and with the same text is measured again.
        Panel.resize(2000, 80);
        const int Own = QFontInfo(Panel.ShownFont()).pixelSize();
        QFont Large = Panel.font();
        Large.setPixelSize(Own + 20);
        Panel.setFont(Large);
        QVERIFY(Panel.sizeHint().width() > Before);
        QCOMPARE(QFontInfo(Panel.ShownFont()).pixelSize(), Own + 20);
        Panel.resize(2000, 20);
        QVERIFY(QFontInfo(Panel.ShownFont()).pixelSize() < Own + 20); // made smaller to fit 20 px
    }

private:
    QPalette FLight;
};

QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
