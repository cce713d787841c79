/*
 * Draws a caption as offset passes of the same text and reports it to assistive technology.
 * SetCaption and SetStyle store a value and ask for a repaint only when it changed; paintEvent
 * then works from the stored caption, style, font and palette. The first label constructed
 * installs the factory through which Qt obtains the accessible object.
 */
#include "quadmeter/vrlabel.h"

#include "quadmeter/label_placement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <mutex>

namespace quadmeter
{

namespace
{

// Drawn text is no text to assistive technology until the label says what it reads.
class VrLabelAccessible : public QAccessibleWidget
{
  public:
    explicit VrLabelAccessible(TVrLabel *label) : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // An accessible name set on the widget wins over the caption.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<TVrLabel *>(widget())->Caption();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *VrLabelFactory(const QString &key, QObject *object)
{
    if (key == QLatin1String(TVrLabel::staticMetaObject.className()))
        if (auto *label = qobject_cast<TVrLabel *>(object))
            return new VrLabelAccessible(label);
    // Null lets Qt go on to its other factories for other widget classes.
    return nullptr;
}

} // namespace

TVrLabel::TVrLabel(QWidget *parent) : QWidget(parent)
{
    // Nothing of our own behind the text: the parent's pixels stay.
    setAutoFillBackground(false);
    static std::once_flag accessibilityInstalled;
    // Factories are registered for the whole process, so one installation serves every label.
    std::call_once(accessibilityInstalled, [] { QAccessible::installFactory(VrLabelFactory); });
}

void TVrLabel::SetCaption(const QString &caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    // The size hint follows the caption's width, so a layout has to ask for it again.
    updateGeometry();
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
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
    // drawText takes the baseline rather than the top of the text, hence the ascent.
    const int baseline = origin.y() + fm.ascent();
    const bool raised = style_ == LabelStyle::Raised;
    // The undisplaced text comes last so that it covers the offset copies. Raised puts the
    // highlight up and left and the shadow down and right; Lowered swaps them.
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
