#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace display
{

struct IndicatorSettings {
    int SignNumber = 3; // digit cells
    int IndicatorGap = 2;
    int OuterBevelWidth = 2; // raised
    int InnerBevelWidth = 2; // lowered
    QColor BevelColor{128, 128, 128};
    QColor BackColor{221, 221, 221};
    QColor NumberBackColor{211, 211, 211}; // unlit segments
    QColor NumberForeColor{128, 0, 0};     // lit segments

    bool operator==(const IndicatorSettings &) const = default;
};

// A seven-segment display of SignNumber digit cells, each with its decimal point. Every segment
// is always drawn, lit or unlit, like a liquid-crystal panel.
class TIAeverLiquidIndicator : public QWidget
{
    Q_OBJECT

  public:
    explicit TIAeverLiquidIndicator(QWidget *parent = nullptr);

    void SetSettings(const IndicatorSettings &settings);
    const IndicatorSettings &Settings() const { return settings_; }

    QString Indicatorstring() const { return text_; }
    // An equal text changes nothing; a different one shows at the next repaint.
    void SetIndicatorstring(const QString &text);
    // The part of Indicatorstring the cells show (the rest is cut, never rounded).
    QString ShownText() const;

    // The rectangle holding the digit cells, inside the bevels and the gap.
    QRect DigitArea() const;
    QRect CellRect(int cell) const;

    int Paints() const { return paints_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    IndicatorSettings settings_;
    QString text_ = QStringLiteral("0");
    int paints_ = 0;
};

} // namespace display
