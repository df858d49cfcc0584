#pragma once

#include <QWidget>

// A sunken rectangular frame: one shadow line along the top and left edges, one light
// line along the bottom and right, nothing painted inside, so the background shows.
class TBevel : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* Event) override;
};
