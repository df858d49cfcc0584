#pragma once

#include <QLabel>

// One sunken panel of the status bar. It keeps the whole text (text() returns it) but
// draws only what fits: every glyph whole, centred in the panel's height, and a text too
// wide for the panel cut at the right with "…". The full text then shows as the tool tip.
class TStatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit TStatusPanel(QWidget* Parent = nullptr);

    // The text as drawn in the panel's present width.
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    QRect TextRoom() const;
};
