#include "app/Glyphs.h"

#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPolygon>

namespace {

// Shapes are filled polygons on whole pixels, without antialiasing, so that the glyphs
// stay crisp at 16 x 16.
QPolygon LeftTriangle(int Right, int Top, int Width)
{
    const int Height = 2 * Width;
    return QPolygon({QPoint(Right, Top), QPoint(Right, Top + Height), QPoint(Right - Width, Top + Width)});
}

QPolygon RightTriangle(int Left, int Top, int Width)
{
    const int Height = 2 * Width;
    return QPolygon({QPoint(Left, Top), QPoint(Left, Top + Height), QPoint(Left + Width, Top + Width)});
}

void DrawGlyph(QPainter& Painter, int Index)
{
    switch (Index) {
    case glPlay:
        Painter.drawPolygon(RightTriangle(5, 3, 5));
        break;
    case glPause:
        Painter.drawRect(4, 3, 2, 9);
        Painter.drawRect(9, 3, 2, 9);
        break;
    case glStop:
        Painter.drawRect(4, 4, 7, 7);
        break;
    case glEject:
        Painter.drawPolygon(QPolygon({QPoint(3, 8), QPoint(12, 8), QPoint(7, 3), QPoint(8, 3)}));
        Painter.drawRect(3, 10, 9, 1);
        break;
    case glToStart:
        Painter.drawRect(2, 4, 1, 7);
        Painter.drawPolygon(LeftTriangle(8, 3, 4));
        Painter.drawPolygon(LeftTriangle(13, 3, 4));
        break;
    case glBackward:
        Painter.drawPolygon(LeftTriangle(7, 3, 4));
        Painter.drawPolygon(LeftTriangle(12, 3, 4));
        break;
    case glForward:
        Painter.drawPolygon(RightTriangle(3, 3, 4));
        Painter.drawPolygon(RightTriangle(8, 3, 4));
        break;
    case glToEnd:
        Painter.drawPolygon(RightTriangle(2, 3, 4));
        Painter.drawPolygon(RightTriangle(7, 3, 4));
        Painter.drawRect(12, 4, 1, 7);
        break;
    default:
        break;
    }
}

QPixmap Render(int Index, const QColor& Colour, QPoint Offset)
{
    QPixmap Pixmap(GlyphSize, GlyphSize);
    Pixmap.fill(Qt::transparent);
    QPainter Painter(&Pixmap);
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(Colour);
    Painter.translate(Offset);
    DrawGlyph(Painter, Index);
    return Pixmap;
}

// The classic greyed look: the shape in white, one pixel down and to the right, under
// the same shape in dark grey.
QPixmap RenderEmbossed(int Index)
{
    QPixmap Pixmap(GlyphSize, GlyphSize);
    Pixmap.fill(Qt::transparent);
    QPainter Painter(&Pixmap);
    Painter.drawPixmap(0, 0, Render(Index, Qt::white, QPoint(1, 1)));
    Painter.drawPixmap(0, 0, Render(Index, QColor(128, 128, 128), QPoint(0, 0)));
    return Pixmap;
}

// The colour a fraction of the way from one colour to another.
QColor Blend(const QColor& From, const QColor& To, double Fraction)
{
    return QColor::fromRgbF(float(From.redF() + (To.redF() - From.redF()) * Fraction),
                            float(From.greenF() + (To.greenF() - From.greenF()) * Fraction),
                            float(From.blueF() + (To.blueF() - From.blueF()) * Fraction));
}

// Text lighter than its button face: a dark palette.
bool IsDark(const QPalette& Colours)
{
    return Colours.color(QPalette::Active, QPalette::ButtonText).lightnessF()
        > Colours.color(QPalette::Active, QPalette::Button).lightnessF();
}

} // namespace

std::array<QIcon, GlyphCount> MakeGlyphs(const QPalette& Colours)
{
    const QColor Text = Colours.color(QPalette::Active, QPalette::ButtonText);
    // A dark palette's disabled glyph sits between the text and the face: plainly
    // dimmer than an enabled one, yet still readable.
    const QColor Dimmed = Blend(Text, Colours.color(QPalette::Active, QPalette::Button), 0.5);
    const bool Dark = IsDark(Colours);
    std::array<QIcon, GlyphCount> Glyphs;
    for (int Index = 0; Index < GlyphCount; ++Index) {
        Glyphs[Index].addPixmap(Render(Index, Text, QPoint(0, 0)), QIcon::Normal);
        Glyphs[Index].addPixmap(Dark ? Render(Index, Dimmed, QPoint(0, 0)) : RenderEmbossed(Index), QIcon::Disabled);
    }
    return Glyphs;
}
