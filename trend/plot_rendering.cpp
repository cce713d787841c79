/*
 * Turns a record into a picture file. RenderPlot checks the output's extension and the application
 * object before it loads anything, then builds the content and the painter and passes both to
 * WritePicture through a callback. Each failure returns at once with `error` set and `drawn` still
 * false.
 */
#include "trend/plot_rendering.h"

#include "trend/chart_painter.h"
#include "trend/picture_writing.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace trend
{

namespace
{

// The picture size at which the font and line width below apply unscaled.
constexpr QSize DesignSize(1200, 600);
constexpr int DesignFontPixels = 14;
constexpr double DesignLineWidth = 1.5;

} // namespace

std::optional<PictureFormat> PictureFormatOf(const QString &path)
{
    // Only the part after the last dot counts, in either case: "a.svg.PNG" is a PNG.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return PictureFormat::Png;
    if (suffix == QLatin1String("svg"))
        return PictureFormat::Svg;
    return std::nullopt;
}

ChartContent PlotContent(const LoadedRecord &record, const QString &title)
{
    ChartContent content;
    // The content points into the record, which must outlive the painting.
    content.store = &record.store;
    bool inputs = false;
    for (std::size_t i = 0; i < record.curves.size(); ++i) {
        content.curves.push_back(
            {record.curves[i].name, record.curves[i].colour, record.present[i]});
        // The legend appears only if a curve that is present has an input number of zero or more.
        // `present` is indexed in step with `curves`.
        inputs = inputs || (record.present[i] && record.curves[i].input >= 0);
    }
    content.legend = inputs;
    content.time = record.range;
    // An empty store counts as raw 0. The axis goes to ScaleVolts only when a reading exceeds
    // DialVolts.
    const double highest = VoltsOfRaw(record.store.HighestRaw().value_or(0));
    content.volts = {0.0,
                     highest > ChartView::DialVolts ? ChartView::ScaleVolts : ChartView::DialVolts};
    content.title = title;
    return content;
}

ChartPainter PlotPainter(QSize size)
{
    // Text and lines keep their proportion to the picture.
    const double scale = std::clamp(std::min(double(size.width()) / DesignSize.width(),
                                             double(size.height()) / DesignSize.height()),
                                    0.6, 4.0);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(int(std::lround(DesignFontPixels * scale)));
    ChartPainter painter(font);
    painter.SetLineWidth(DesignLineWidth * scale);
    return painter;
}

PlotOutcome RenderPlot(const PlotRequest &request)
{
    PlotOutcome outcome;
    const auto format = PictureFormatOf(request.output);
    if (!format) {
        outcome.error = QStringLiteral("%1: a plot is written as .png or .svg").arg(request.output);
        return outcome;
    }
    // The cast also gives null for a plain QCoreApplication or when there is no application
    // object.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        outcome.error = QStringLiteral("plots need the offscreen graphics platform");
        return outcome;
    }
    RecordLoad load = LoadRecord(request.record, request.selection);
    if (!load.record) {
        outcome.error = load.error;
        return outcome;
    }
    const ChartContent content =
        PlotContent(*load.record, QFileInfo(request.record).completeBaseName());
    const ChartPainter painter = PlotPainter(request.size);
    // Capturing by reference works because WritePicture calls the function before it returns.
    const QString written =
        WritePicture(request.output, *format, request.size, content.title,
                     [&](QPainter &p) { painter.Paint(p, request.size, content); });
    if (!written.isEmpty()) {
        outcome.error = QStringLiteral("cannot write %1: %2").arg(request.output, written);
        return outcome;
    }
    outcome.drawn = true;
    // Lines that could not be read do not fail the plot; they are only reported in the note.
    if (load.record->unreadable > 0)
        outcome.note = QStringLiteral("%1 line(s) of %2 are not whole readings and were left out")
                           .arg(load.record->unreadable)
                           .arg(request.record);
    return outcome;
}

} // namespace trend
