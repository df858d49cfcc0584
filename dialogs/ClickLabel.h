#pragma once

#include <QLabel>

// A label that reports the mouse the way the dialogs' handlers expect: MouseDown at a
// press of any button, and at the release first Click (left button, released over the
// label) and then MouseUp (any button, wherever it is released).
class TClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

Q_SIGNALS:
    void MouseDown(Qt::MouseButton Button);
    void MouseUp(Qt::MouseButton Button);
    void Click();

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
};
