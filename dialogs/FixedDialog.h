#pragma once

#include <QDialog>
#include <QList>
#include <QRect>

class QLabel;

// Where a window of the given outer size sits when centred on an area: in the middle,
// or at the area's left or top edge on an axis where the window is the larger.
QPoint CentredTopLeft(QSize Outer, const QRect& Area);

// The common frame of the two dialogs: a fixed client size, a title bar with a close box
// but no minimise or maximise box, the 11-pixel dialog font, centred the first time it
// is shown and left where it was at later showings. Its text is black, for the light
// paper under it.
class TFixedDialog : public QDialog {
    Q_OBJECT
public:
    void setVisible(bool Visible) override;

protected:
    TFixedDialog(QWidget* Parent, QSize ClientSize, const QString& Caption);

    // The area the first showing centres on.
    virtual QRect CentringArea() const = 0;

    // A transparent label at a client position that sizes itself to its text; the
    // sizes are brought up to date whenever the dialog is shown, so captions set just
    // before a showing fit.
    QLabel* AddLabel(const QString& Text, int Left, int Top);

    // The background picture, stretched to the client area; created first so that
    // everything made after it is drawn over it.
    QLabel* AddBackground();

    void showEvent(QShowEvent* Event) override;

private:
    QList<QLabel*> FAutoSized;
    bool FPlaced = false;
};
