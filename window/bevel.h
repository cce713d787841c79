#pragma once

#include <QWidget>

namespace platform
{

// A bevel: shaded lines that make part of a window look sunk in or raised. It paints no
// background, so it frames whatever lies under and inside it.
class TBevel : public QWidget
{
    Q_OBJECT
  public:
    enum class Shape { Box, Frame };
    enum class Style { Lowered, Raised };

    explicit TBevel(QWidget *parent = nullptr);

    void SetShape(Shape shape);
    void SetStyle(Style style);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    Shape shape_ = Shape::Box;
    Style style_ = Style::Lowered;
};

} // namespace platform
