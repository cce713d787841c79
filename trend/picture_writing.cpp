/*
 * Lets `paint` draw on an SVG generator or an image, both ending in a QSaveFile. Returning before
 * the commit leaves an existing file untouched.
 */
#include "trend/picture_writing.h"

#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace trend
{

QString WritePicture(const QString &path, PictureFormat format, QSize size, const QString &title,
                     const std::function<void(QPainter &)> &paint)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (format == PictureFormat::Svg) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(title);
        QPainter p;
        if (!p.begin(&svg))
            return file.errorString();
        p.setRenderHint(QPainter::Antialiasing);
        paint(p);
        // Ending the painter completes the SVG, which has to happen before the commit.
        p.end();
    } else {
        // The pixels start uninitialised, so `paint` has to cover the whole size. The inner scope
        // ends the painter before the image is encoded.
        QImage image(size, QImage::Format_RGB32);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            paint(p);
        }
        QImageWriter writer(&file, "png");
        if (!writer.write(image))
            return writer.errorString();
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace trend
