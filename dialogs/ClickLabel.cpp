#include "dialogs/ClickLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <mutex>

namespace {

// What a screen reader is told of a click label: one that shows a text is a link, one
// that shows a picture a graphic, and either can be pressed, which clicks it.
class TClickLabelAccessible : public QAccessibleWidget {
public:
    explicit TClickLabelAccessible(TClickLabel* Label)
        : QAccessibleWidget(Label)
    {
    }

    QAccessible::Role role() const override
    {
        return Label()->text().isEmpty() ? QAccessible::Graphic : QAccessible::Link;
    }

    QString text(QAccessible::Text Kind) const override
    {
        if (Kind == QAccessible::Name && Label()->accessibleName().isEmpty())
            return Label()->text();
        return QAccessibleWidget::text(Kind);
    }

    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }
    void doAction(const QString& Action) override
    {
        if (Action == pressAction())
            Q_EMIT Label()->Click();
        else
            QAccessibleWidget::doAction(Action);
    }

private:
    TClickLabel* Label() const { return static_cast<TClickLabel*>(widget()); }
};

QAccessibleInterface* MakeClickLabelAccessible(const QString& ClassName, QObject* Object)
{
    if (ClassName == QLatin1String(TClickLabel::staticMetaObject.className()))
        return new TClickLabelAccessible(static_cast<TClickLabel*>(Object));
    return nullptr;
}

} // namespace

TClickLabel::TClickLabel(QWidget* Parent)
    : QLabel(Parent)
{
    static std::once_flag Installed;
    std::call_once(Installed, [] { QAccessible::installFactory(MakeClickLabelAccessible); });
}

TClickLabel::TClickLabel(const QString& Text, QWidget* Parent)
    : TClickLabel(Parent)
{
    setText(Text);
}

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
