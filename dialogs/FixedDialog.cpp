#include "dialogs/FixedDialog.h"

#include "resources/ResourcePaths.h"

#include <QLabel>
#include <QPixmap>
#include <QShowEvent>

#include <algorithm>

QPoint CentredTopLeft(QSize Outer, const QRect& Area)
{
    return {Area.x() + std::max(0, (Area.width() - Outer.width()) / 2),
            Area.y() + std::max(0, (Area.height() - Outer.height()) / 2)};
}

TFixedDialog::TFixedDialog(QWidget* Parent, QSize ClientSize, const QString& Caption)
    : QDialog(Parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(Caption);
    setFixedSize(ClientSize);
    // The classic dialog font where it is installed, else a font of the same build,
    // else the desktop's own sans-serif.
    QFont DialogFont = font();
    DialogFont.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                            QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Nimbus Sans"),
                            font().family()});
    DialogFont.setPixelSize(11);
    setFont(DialogFont);
    // Button face under everything; the paper covers it, but it shows while the paper
    // is missing. The paper is light whatever the desktop's theme, so the text over it
    // is black even in a dark palette, where it would otherwise be drawn light.
    QPalette Colours = palette();
    Colours.setColor(QPalette::Window, Colours.color(QPalette::Button));
    Colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(Colours);
}

QLabel* TFixedDialog::AddBackground()
{
    auto* Picture = new QLabel(this);
    Picture->setPixmap(QPixmap(SonorelResources::Paper()));
    Picture->setScaledContents(true);
    Picture->setGeometry(rect());
    return Picture;
}

QLabel* TFixedDialog::AddLabel(const QString& Text, int Left, int Top)
{
    auto* Label = new QLabel(Text, this);
    Label->move(Left, Top);
    Label->adjustSize();
    FAutoSized.append(Label);
    return Label;
}

void TFixedDialog::setVisible(bool Visible)
{
    // QDialog centres itself over its parent at every showing unless it has been moved
    // explicitly; placing it once here keeps it where it was at later showings.
    const bool FirstShowing = Visible && !FPlaced;
    if (FirstShowing) {
        FPlaced = true;
        move(CentredTopLeft(frameGeometry().size(), CentringArea()));
    }
    QDialog::setVisible(Visible);
    // The frame is often known only once the window is on the screen; centre again
    // with it.
    if (FirstShowing && isVisible()) {
        const QPoint Centred = CentredTopLeft(frameGeometry().size(), CentringArea());
        if (Centred != pos())
            move(Centred);
    }
}

void TFixedDialog::showEvent(QShowEvent* Event)
{
    for (QLabel* Label : std::as_const(FAutoSized))
        Label->adjustSize();
    QDialog::showEvent(Event);
}
