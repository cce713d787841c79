/*
 * Connects the trend chart to Qt's accessibility: a factory function makes the interface for a
 * chart, and that interface asks the chart for its latest values whenever it is queried.
 */
#include "trend/trend_accessible.h"

#include "trend/trend_chart.h"

namespace trend
{

namespace
{

QAccessibleInterface *chartInterface(const QString &className, QObject *object)
{
    // Other classes get null, which lets Qt go on to its other factories.
    if (className == QLatin1String(TTrendChart::staticMetaObject.className()))
        if (auto *chart = qobject_cast<TTrendChart *>(object))
            return new TrendChartAccessible(chart);
    return nullptr;
}

} // namespace

TrendChartAccessible::TrendChartAccessible(TTrendChart *chart)
    : QAccessibleWidget(chart, QAccessible::Chart)
{
}

const TTrendChart *TrendChartAccessible::chart() const
{
    return static_cast<const TTrendChart *>(widget());
}

QString TrendChartAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Value:
        return chart()->LatestValuesText();
    case QAccessible::Description:
        return TTrendChart::tr("Últimas lecturas: %1").arg(chart()->LatestValuesText());
    default:
        return QAccessibleWidget::text(t);
    }
}

void InstallTrendAccessibility()
{
    // The static's initializer runs on the first call alone, so repeated calls install nothing
    // more.
    static const bool installed = [] {
        QAccessible::installFactory(chartInterface);
        return true;
    }();
    (void)installed;
}

} // namespace trend
