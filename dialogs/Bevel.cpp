/*
 * Palette colours draw the frame; the null brush leaves the inside unpainted.
 */
#include "dialogs/Bevel.h"

#include <QPainter>
#include <qdrawutil.h>

void TBevel::paintEvent(QPaintEvent* /*Event*/)
{
    QPainter Painter(this);
    qDrawShadePanel(&Painter, rect(), palette(), true, 1, nullptr);
}
