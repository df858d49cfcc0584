#pragma once

#include <QLabel>

// One sunken panel of the status bar. It keeps the whole text (text() returns it) but
// draws what fits, every glyph whole: the text is placed so that its tallest and deepest
// glyphs (capitals, descenders, the underscore) lie inside the frame, in a smaller size
// of the font if the panel is too low for the font's own; a text too wide for the panel
// is cut at the right with "…", and the whole text then shows as the panel's tip.
// A screen reader is given the panel's accessible name and its whole text as contents.
//
// The position panel changes its text with every buffer that plays, so what is drawn is
// measured once per text and room and kept until the text, the room or (through a
// change event) the font or style changes: shaping the text is most of what a repaint
// costs.
class TStatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit TStatusPanel(QWidget* Parent = nullptr);

    // The font and the text as drawn at the panel's present size.
    QFont ShownFont() const;
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    bool event(QEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    // The text as drawn, and the text and room it was measured for.
    struct TShown {
        QString Text;
        QRect Room;
        QFont Font;
        QString Elided;
        int Baseline = 0; // relative to the room's top
    };

    QRect TextRoom() const;
    // The union of the glyph outlines of the text and of a line of capitals and
    // descenders, relative to the baseline: what must fit in the panel's height.
    QRect InkBox(const QFont& Font) const;
    const TShown& Shown() const;

    mutable TShown FShown;
    mutable bool FShownValid = false;
    mutable QFont FReferenceFont;
    mutable QRect FReferenceInk;
    mutable bool FReferenceValid = false;
};
