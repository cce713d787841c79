#pragma once

#include "trend/plot_rendering.h"

#include <QSize>
#include <QString>

#include <functional>

class QPainter;

namespace trend
{

// Paints a picture into a PNG or SVG file, replacing it only once the whole file is written.
// Returns why it failed, or an empty text.
QString WritePicture(const QString &path, PictureFormat format, QSize size, const QString &title,
                     const std::function<void(QPainter &)> &paint);

} // namespace trend
