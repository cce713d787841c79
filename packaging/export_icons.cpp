// Writes a program's icon as the desktop wants it: a scalable SVG and PNGs at the usual sizes,
// drawn by the very code that draws the window's icon.
//   export_icons unimeter|quadmeter OUTPUT_DIR
#include "window/painted_icon.h"
#include "window/pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

int main(int argc, char **argv)
{
    // Must precede the QGuiApplication, which picks its platform plugin when built; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: export_icons unimeter|quadmeter OUTPUT_DIR\n", stderr);
        return 2;
    }
    const QString name = QString::fromLocal8Bit(argv[1]);
    void (*paint)(QPainter &) = nullptr;
    if (name == QLatin1String("unimeter"))
        paint = platform::PaintUnimeterIcon;
    else if (name == QLatin1String("quadmeter"))
        paint = platform::PaintQuadmeterIcon;
    else {
        std::fprintf(stderr, "export_icons: no icon called %s\n", argv[1]);
        // Wrong arguments exit with 2, output that cannot be written with 1.
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    // mkpath creates missing parents too and succeeds when the directory already exists.
    if (!QDir().mkpath(out.path()))
        return 1;

    const int side = int(platform::ProgramIconSide);
    QSvgGenerator svg;
    svg.setFileName(out.filePath(name + QStringLiteral(".svg")));
    svg.setSize(QSize(side, side));
    // The view box equals the size, so one painter unit is one SVG unit and the picture is drawn
    // unscaled.
    svg.setViewBox(QRect(0, 0, side, side));
    svg.setTitle(name);
    {
        // The inner scope ends the painter, which completes the SVG before the PNGs are made.
        QPainter p(&svg);
        paint(p);
    }
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // For unimeter at size 16 this gives unimeter-16.png.
        const QString file = out.filePath(QStringLiteral("%1-%2.png").arg(name).arg(size));
        if (!platform::PaintedImage(paint, platform::ProgramIconSide, size).save(file)) {
            std::fprintf(stderr, "export_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
