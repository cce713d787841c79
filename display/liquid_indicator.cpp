/*
 * Draws a text as a row of seven-segment digits inside a double bevel and tells assistive
 * technology which part of it is visible. A setter stores the new value and requests a repaint;
 * paintEvent then lays the text out afresh and draws each cell from the geometry in CellRect.
 * ShownText and paintEvent both pass the text through ToCellText with the same cell count, which
 * keeps the announced text in step with the drawn digits.
 */
#include "display/liquid_indicator.h"

#include "display/indicator_layout.h"
#include "display/segment_shapes.h"
#include "display/display_accessibility.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>

namespace display
{

namespace
{

// Percentages for QColor::lighter and darker: the default bevel grey of 128 gives 192 on the lit
// edges and 64 on the shaded ones.
constexpr int LightFactor = 150;
constexpr int DarkFactor = 200;

// `width` rings just inside `rect`, top and left in one colour, bottom and right in the other.
void PaintBevel(QPainter &p, const QRect &rect, int width, const QColor &topLeft,
                const QColor &bottomRight)
{
    for (int i = 0; i < width; ++i) {
        const QRect r = rect.adjusted(i, i, -i, -i);
        if (r.width() <= 0 || r.height() <= 0)
            return;
        // The top and left lines stop one pixel short, leaving the top right and bottom left
        // corners to the other colour.
        p.fillRect(r.left(), r.top(), r.width() - 1, 1, topLeft);
        p.fillRect(r.left(), r.top(), 1, r.height() - 1, topLeft);
        p.fillRect(r.right(), r.top(), 1, r.height(), bottomRight);
        p.fillRect(r.left(), r.bottom(), r.width(), 1, bottomRight);
    }
}

// Gives exactly one byte per UTF-16 unit, so a length counted in the bytes is also valid for the
// QString in ShownText. UTF-8 would break that, as one accented letter would take two cells.
QByteArray ToCellText(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    // Anything outside ASCII has no seven-segment form; it keeps its cell, unlit.
    for (QChar c : text)
        bytes.append(c.unicode() < 0x80 ? char(c.unicode()) : '\x7f');
    return bytes;
}

} // namespace

TIAeverLiquidIndicator::TIAeverLiquidIndicator(QWidget *parent) : QWidget(parent)
{
    // Qt does not clear the background for this widget, so paintEvent has to cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    InstallDisplayAccessibility();
}

void TIAeverLiquidIndicator::SetSettings(const IndicatorSettings &settings)
{
    if (settings == settings_)
        return;
    settings_ = settings;
    update();
}

void TIAeverLiquidIndicator::SetIndicatorstring(const QString &text)
{
    if (text == text_)
        return;
    // Must be read before text_ changes. With three cells, going from "12.34" to "12.36" shows
    // "12.3" both times, so no event is sent.
    const QString shown = QAccessible::isActive() ? ShownText() : QString();
    text_ = text;
    update();
    // A screen reader hears of it only when the digits shown change.
    if (QAccessible::isActive() && ShownText() != shown) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString TIAeverLiquidIndicator::ShownText() const
{
    return text_.left(
        qsizetype(ShownLength(ToCellText(text_).toStdString(), settings_.SignNumber)));
}

QRect TIAeverLiquidIndicator::DigitArea() const
{
    const int inset =
        settings_.OuterBevelWidth + settings_.InnerBevelWidth + settings_.IndicatorGap;
    return rect().adjusted(inset, inset, -inset, -inset);
}

QRect TIAeverLiquidIndicator::CellRect(int cell) const
{
    const QRect area = DigitArea();
    // At least one cell is assumed, which avoids a division by zero. The width is rounded down: at
    // the size hint and default settings the area is 181 wide, giving cells of 60 and one spare
    // pixel at the right.
    const int cells = std::max(1, settings_.SignNumber);
    const int w = area.width() / cells;
    return {area.left() + cell * w, area.top(), w, area.height()};
}

QSize TIAeverLiquidIndicator::sizeHint() const
{
    return {193, 97};
}

void TIAeverLiquidIndicator::paintEvent(QPaintEvent *event)
{
    ++paints_;
    QPainter p(this);
    p.setClipRegion(event->region());
    const IndicatorSettings &s = settings_;
    p.fillRect(rect(), s.BackColor);
    const QColor light = s.BevelColor.lighter(LightFactor);
    const QColor dark = s.BevelColor.darker(DarkFactor);
    PaintBevel(p, rect(), s.OuterBevelWidth, light, dark);
    PaintBevel(p,
               rect().adjusted(s.OuterBevelWidth, s.OuterBevelWidth, -s.OuterBevelWidth,
                               -s.OuterBevelWidth),
               s.InnerBevelWidth, dark, light);

    p.setPen(Qt::NoPen);
    const auto cells = LayoutIndicatorCells(ToCellText(text_).toStdString(), s.SignNumber);
    for (int i = 0; i < int(cells.size()); ++i) {
        const QRectF cell = CellRect(i);
        const std::uint8_t lit = SegmentsFor(cells[i].symbol);
        const auto polygons = SegmentPolygons(cell);
        for (int seg = 0; seg < SegmentCount; ++seg) {
            // Bit seg and polygon seg must mean the same segment, so the enum and the outlines
            // have to keep one order.
            p.setBrush(lit & (1u << seg) ? s.NumberForeColor : s.NumberBackColor);
            p.drawPolygon(polygons[seg]);
        }
        p.fillRect(PointRect(cell), cells[i].point ? s.NumberForeColor : s.NumberBackColor);
    }
}

} // namespace display
