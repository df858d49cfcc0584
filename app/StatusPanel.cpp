#include "app/StatusPanel.h"

#include <QEvent>
#include <QFontInfo>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int TextIndent = 2;     // blank pixels between the sunken edge and the text
constexpr int SmallestPixels = 6; // a font is not made smaller than this to fit

// Capitals and the glyphs that reach lowest, so that ordinary texts all sit on the same
// baseline whatever letters they have; a text reaching further (accented capitals) is
// placed by its own outline.
const QString Reference = QStringLiteral("Xgjpqy_");

} // namespace

TStatusPanel::TStatusPanel(QWidget* Parent)
    : QLabel(Parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setIndent(TextIndent);
}

QRect TStatusPanel::TextRoom() const { return contentsRect().adjusted(TextIndent, 0, 0, 0); }

QRect TStatusPanel::InkBox(const QFont& Font) const
{
    const QFontMetrics Metrics(Font);
    // The reference line's outline depends on the font alone.
    if (!FReferenceValid || FReferenceFont != Font) {
        FReferenceFont = Font;
        FReferenceInk = Metrics.tightBoundingRect(Reference);
        FReferenceValid = true;
    }
    return FReferenceInk | Metrics.tightBoundingRect(text());
}

const TStatusPanel::TShown& TStatusPanel::Shown() const
{
    const QRect Room = TextRoom();
    if (FShownValid && FShown.Text == text() && FShown.Room == Room)
        return FShown;
    FShown.Text = text();
    FShown.Room = Room;
    QFont Fitted = font();
    int Pixels = QFontInfo(Fitted).pixelSize();
    QRect Ink = InkBox(Fitted);
    while (Ink.height() > Room.height() && Pixels > SmallestPixels) {
        Fitted.setPixelSize(--Pixels);
        Ink = InkBox(Fitted);
    }
    FShown.Font = Fitted;
    FShown.Elided = QFontMetrics(Fitted).elidedText(FShown.Text, Qt::ElideRight, Room.width());
    // The ink centred in the room's height; Ink.top() is negative, above the baseline.
    FShown.Baseline = (Room.height() - Ink.height()) / 2 - Ink.top();
    FShownValid = true;
    return FShown;
}

QFont TStatusPanel::ShownFont() const { return Shown().Font; }

QString TStatusPanel::ShownText() const { return Shown().Elided; }

// Tall enough for the font's full height inside the frame where the layout allows it.
QSize TStatusPanel::sizeHint() const
{
    const int Frame = 2 * frameWidth();
    return {fontMetrics().horizontalAdvance(text()) + TextIndent + Frame, fontMetrics().height() + Frame};
}

QSize TStatusPanel::minimumSizeHint() const { return {TextIndent + 2 * frameWidth(), 0}; }

void TStatusPanel::paintEvent(QPaintEvent* /*Event*/)
{
    QPainter Painter(this);
    drawFrame(&Painter);
    const TShown& Text = Shown();
    const QRect Room = TextRoom();
    Painter.setClipRect(Room);
    Painter.setFont(Text.Font);
    Painter.setPen(palette().color(foregroundRole()));
    Painter.drawText(QPoint(Room.left(), Room.top() + Text.Baseline), Text.Elided);
}

// A new style, font or screen may measure the same text differently.
void TStatusPanel::changeEvent(QEvent* Event)
{
    FShownValid = false;
    FReferenceValid = false;
    QLabel::changeEvent(Event);
}

bool TStatusPanel::event(QEvent* Event)
{
    if (Event->type() == QEvent::ToolTip && ShownText() != text()) {
        QToolTip::showText(static_cast<QHelpEvent*>(Event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(Event);
}
