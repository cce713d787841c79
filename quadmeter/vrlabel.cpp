#include "quadmeter/vrlabel.h"

#include "quadmeter/label_placement.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

namespace quadmeter
{

TVrLabel::TVrLabel(QWidget *parent) : QWidget(parent)
{
    // Nothing of our own behind the text: the parent's pixels stay.
    setAutoFillBackground(false);
}

void TVrLabel::SetCaption(const QString &caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    updateGeometry();
    update();
}

void TVrLabel::SetStyle(LabelStyle style)
{
    if (style == style_)
        return;
    style_ = style;
    update();
}

QSize TVrLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(caption_) + 4, fm.height() + 2};
}

void TVrLabel::paintEvent(QPaintEvent *event)
{
    if (caption_.isEmpty())
        return;
    QPainter p(this);
    p.setClipRegion(event->region());
    p.setFont(font());
    const QFontMetrics fm(font());
    const QPoint origin =
        LabelTextOrigin(size(), QSize(fm.horizontalAdvance(caption_), fm.height()));
    const int baseline = origin.y() + fm.ascent();
    const bool raised = style_ == LabelStyle::Raised;
    const struct {
        int offset;
        QColor color;
    } passes[] = {
        {+1, raised ? shadow_ : highlight_},
        {-1, raised ? highlight_ : shadow_},
        {0, palette().color(QPalette::WindowText)},
    };
    for (const auto &pass : passes) {
        p.setPen(pass.color);
        p.drawText(origin.x() + pass.offset, baseline + pass.offset, caption_);
    }
}

} // namespace quadmeter
