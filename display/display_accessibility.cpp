/*
 * Describes the two display widgets to assistive technology. Qt calls DisplayFactory with a class
 * name and an object, and gets back an adapter for a gauge or an indicator. The adapters keep no
 * copy of the reading: each question is answered from the widget as it stands. A gauge offers its
 * value as a number and in words, an indicator in words only.
 */
#include "display/display_accessibility.h"

#include "display/analog_gauge.h"
#include "display/liquid_indicator.h"

#include <QAccessibleWidget>
#include <mutex>

namespace display
{

namespace
{

// A gauge is a dial a program turns, never the user: its value can be read, not set.
class GaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
  public:
    explicit GaugeAccessible(TA3nalogGauge *gauge) : QAccessibleWidget(gauge, QAccessible::Dial) {}

    // QAccessibleWidget knows nothing of the second base, so without this the value could not be
    // reached as a number. The cast matters: the result is a void pointer and must hold the
    // address of the QAccessibleValueInterface part, not of the whole object.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return gauge()->accessibleName().isEmpty() ? gauge()->Settings().Caption
                                                       : gauge()->accessibleName();
        case QAccessible::Value:
        case QAccessible::Description:
            // What the tooltip says: the value even where the needle rests on a stop.
            return gauge()->ReadoutText();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Goes with the empty setCurrentValue: clients are told beforehand that setting has no
        // effect.
        s.readOnly = true;
        return s;
    }

    QVariant currentValue() const override { return double(gauge()->Position()); }
    void setCurrentValue(const QVariant &) override {}
    // The end of the scale, not a limit on the value: currentValue passes on the true position,
    // which may lie above this or below zero.
    QVariant maximumValue() const override { return double(gauge()->Settings().Scale); }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.0; }

  private:
    TA3nalogGauge *gauge() const { return static_cast<TA3nalogGauge *>(widget()); }
};

class IndicatorAccessible : public QAccessibleWidget
{
  public:
    explicit IndicatorAccessible(TIAeverLiquidIndicator *indicator)
        : QAccessibleWidget(indicator, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        // Without a name of its own the indicator is named by the digits it shows.
        case QAccessible::Name:
            if (!widget()->accessibleName().isEmpty())
                return widget()->accessibleName();
            [[fallthrough]];
        case QAccessible::Value:
            return static_cast<TIAeverLiquidIndicator *>(widget())->ShownText().trimmed();
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

// Returning null for a class not known here lets Qt go on to its base class, so a widget derived
// from either display still gets its adapter. Qt's accessibility cache owns the adapter returned.
QAccessibleInterface *DisplayFactory(const QString &key, QObject *object)
{
    // Asked once per class of the object's ancestry, most derived first.
    if (key == QLatin1String(TA3nalogGauge::staticMetaObject.className()))
        if (auto *gauge = qobject_cast<TA3nalogGauge *>(object))
            return new GaugeAccessible(gauge);
    if (key == QLatin1String(TIAeverLiquidIndicator::staticMetaObject.className()))
        if (auto *indicator = qobject_cast<TIAeverLiquidIndicator *>(object))
            return new IndicatorAccessible(indicator);
    return nullptr;
}

} // namespace

void InstallDisplayAccessibility()
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(DisplayFactory); });
}

} // namespace display
