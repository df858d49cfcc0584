#include "app/StatusPanel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontInfo>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <mutex>

namespace {

constexpr int TextIndent = 2;     // blank pixels between the sunken edge and the text
constexpr int SmallestPixels = 6; // a font is not made smaller than this to fit

// Capitals and the glyphs that reach lowest, so that ordinary texts all sit on the same
// baseline whatever letters they have; a text reaching further (accented capitals) is
// placed by its own outline.
const QString Reference = QStringLiteral("Xgjpqy_");

// What a screen reader is told of a panel: its name says what it shows ("Position"),
// and its contents are its whole text, also where the panel draws it cut short. The
// text can be read but not selected or edited.
class TStatusPanelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TStatusPanelAccessible(TStatusPanel* Panel)
        : QAccessibleWidget(Panel, QAccessible::StaticText)
    {
    }

    void* interface_cast(QAccessible::InterfaceType Type) override
    {
        if (Type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(Type);
    }

    QString text(QAccessible::Text Kind) const override
    {
        if (Kind == QAccessible::Value)
            return Text();
        // The name the window gave, or the text for a panel that has none.
        if (Kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return Text();
        return QAccessibleWidget::text(Kind);
    }

    QString text(int StartOffset, int EndOffset) const override
    {
        return Text().mid(StartOffset, EndOffset - StartOffset);
    }
    int characterCount() const override { return static_cast<int>(Text().size()); }

    void selection(int /*SelectionIndex*/, int* StartOffset, int* EndOffset) const override
    {
        *StartOffset = 0;
        *EndOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int /*StartOffset*/, int /*EndOffset*/) override { }
    void removeSelection(int /*SelectionIndex*/) override { }
    void setSelection(int /*SelectionIndex*/, int /*StartOffset*/, int /*EndOffset*/) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int /*Position*/) override { }
    QRect characterRect(int /*Offset*/) const override { return {}; }
    int offsetAtPoint(const QPoint& /*Point*/) const override { return -1; }
    void scrollToSubstring(int /*StartIndex*/, int /*EndIndex*/) override { }
    QString attributes(int Offset, int* StartOffset, int* EndOffset) const override
    {
        *StartOffset = Offset;
        *EndOffset = Offset;
        return {};
    }

private:
    QString Text() const { return static_cast<const TStatusPanel*>(widget())->text(); }
};

QAccessibleInterface* MakeStatusPanelAccessible(const QString& ClassName, QObject* Object)
{
    if (ClassName == QLatin1String(TStatusPanel::staticMetaObject.className()))
        return new TStatusPanelAccessible(static_cast<TStatusPanel*>(Object));
    return nullptr;
}

} // namespace

TStatusPanel::TStatusPanel(QWidget* Parent)
    : QLabel(Parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setIndent(TextIndent);
    static std::once_flag Installed;
    std::call_once(Installed, [] { QAccessible::installFactory(MakeStatusPanelAccessible); });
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
