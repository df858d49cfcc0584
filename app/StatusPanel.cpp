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
    return Metrics.tightBoundingRect(Reference) | Metrics.tightBoundingRect(text());
}

QFont TStatusPanel::ShownFont() const
{
    QFont Fitted = font();
    int Pixels = QFontInfo(Fitted).pixelSize();
    const int Room = TextRoom().height();
    while (InkBox(Fitted).height() > Room && Pixels > SmallestPixels)
        Fitted.setPixelSize(--Pixels);
    return Fitted;
}

QString TStatusPanel::ShownText() const
{
    return QFontMetrics(ShownFont()).elidedText(text(), Qt::ElideRight, TextRoom().width());
}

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
    const QFont Font = ShownFont();
    const QRect Room = TextRoom();
    const QRect Ink = InkBox(Font);
    // The ink centred in the room's height; Ink.top() is negative, above the baseline.
    const int Baseline = Room.top() + (Room.height() - Ink.height()) / 2 - Ink.top();
    Painter.setClipRect(Room);
    Painter.setFont(Font);
    Painter.setPen(palette().color(foregroundRole()));
    Painter.drawText(QPoint(Room.left(), Baseline), ShownText());
}

bool TStatusPanel::event(QEvent* Event)
{
    if (Event->type() == QEvent::ToolTip && ShownText() != text()) {
        QToolTip::showText(static_cast<QHelpEvent*>(Event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(Event);
}
