#include "app/StatusPanel.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int TextIndent = 2; // blank pixels between the sunken edge and the text

} // namespace

TStatusPanel::TStatusPanel(QWidget* Parent)
    : QLabel(Parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setIndent(TextIndent);
}

QRect TStatusPanel::TextRoom() const { return contentsRect().adjusted(TextIndent, 0, 0, 0); }

QString TStatusPanel::ShownText() const { return fontMetrics().elidedText(text(), Qt::ElideRight, TextRoom().width()); }

// Tall enough for the font's full height inside the frame: ascenders, descenders and
// the underscore all show.
QSize TStatusPanel::sizeHint() const
{
    const int Frame = 2 * frameWidth();
    return {fontMetrics().horizontalAdvance(text()) + TextIndent + Frame, fontMetrics().height() + Frame};
}

QSize TStatusPanel::minimumSizeHint() const { return {TextIndent + 2 * frameWidth(), sizeHint().height()}; }

void TStatusPanel::paintEvent(QPaintEvent* /*Event*/)
{
    QPainter Painter(this);
    drawFrame(&Painter);
    Painter.setPen(palette().color(foregroundRole()));
    Painter.setFont(font());
    Painter.drawText(TextRoom(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ShownText());
}

bool TStatusPanel::event(QEvent* Event)
{
    if (Event->type() == QEvent::ToolTip && ShownText() != text()) {
        QToolTip::showText(static_cast<QHelpEvent*>(Event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(Event);
}
