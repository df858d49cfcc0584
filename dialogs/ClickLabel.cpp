#include "dialogs/ClickLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFocusRect>

void TClickLabel::mousePressEvent(QMouseEvent* Event)
{
    Q_EMIT MouseDown(Event->button());
    Event->accept();
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* Event)
{
    // The click's handler may run a nested event loop (the About box's shake) in which
    // this label could go away; MouseUp is only sent to a label that is still there.
    QPointer<TClickLabel> Self(this);
    const Qt::MouseButton Button = Event->button();
    if (Button == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        Q_EMIT Click();
    if (Self)
        Q_EMIT MouseUp(Button);
    Event->accept();
}

void TClickLabel::keyPressEvent(QKeyEvent* Event)
{
    switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Taken here, so that a dialog's default button does not take Enter as well.
        Event->accept();
        if (!Event->isAutoRepeat())
            Q_EMIT Click();
        break;
    default:
        QLabel::keyPressEvent(Event);
    }
}

void TClickLabel::paintEvent(QPaintEvent* Event)
{
    QLabel::paintEvent(Event);
    if (!hasFocus())
        return;
    QPainter Painter(this);
    QStyleOptionFocusRect Option;
    Option.initFrom(this);
    Option.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &Option, &Painter, this);
}
