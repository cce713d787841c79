#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace quadmeter
{

enum class LabelStyle { Raised, Lowered };

// A one-line label drawn three times, shadow and highlight offset by a pixel either way, so the
// text looks raised from or pressed into the window. Its background is transparent: the window
// beneath shows through. The text takes the font and the palette's WindowText colour.
class TVrLabel : public QWidget
{
    Q_OBJECT

  public:
    explicit TVrLabel(QWidget *parent = nullptr);

    QString Caption() const { return caption_; }
    void SetCaption(const QString &caption);

    LabelStyle Style() const { return style_; }
    void SetStyle(LabelStyle style);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QString caption_;
    LabelStyle style_ = LabelStyle::Raised;
    // The highlight and shadow colours every label of the window has: white and gray.
    QColor highlight_{255, 255, 255};
    QColor shadow_{128, 128, 128};
};

} // namespace quadmeter
