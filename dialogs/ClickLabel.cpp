#include "dialogs/ClickLabel.h"

#include <QMouseEvent>
#include <QPointer>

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
