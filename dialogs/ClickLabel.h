#pragma once

#include <QLabel>

// A label that reports the mouse the way the dialogs' handlers expect: MouseDown at a
// press of any button, and at the release first Click (left button, released over the
// label) and then MouseUp (any button, wherever it is released). A label given a focus
// policy can also be clicked from the keyboard: Enter, Return or Space sends Click, and
// the focused label is outlined. A screen reader is told that a label showing a text
// is a link and one showing a picture a graphic, and can press either.
class TClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit TClickLabel(QWidget* Parent = nullptr);
    explicit TClickLabel(const QString& Text, QWidget* Parent = nullptr);

Q_SIGNALS:
    void MouseDown(Qt::MouseButton Button);
    void MouseUp(Qt::MouseButton Button);
    void Click();

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
};
