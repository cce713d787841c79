#pragma once

#include <QAccessibleWidget>

namespace trend
{

class TTrendChart;

// What a screen reader meets in the trend's chart: a chart named "Tendencia" whose value and
// description are the latest reading of each curve, asked for when needed (nothing is spent on
// it per reading).
class TrendChartAccessible : public QAccessibleWidget
{
  public:
    explicit TrendChartAccessible(TTrendChart *chart);
    QString text(QAccessible::Text t) const override;

  private:
    const TTrendChart *chart() const;
};

// Makes Qt's accessibility hand out the interface above for every trend chart (once).
void InstallTrendAccessibility();

} // namespace trend
