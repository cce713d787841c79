#pragma once

#include "trend/chart_painter.h"
#include "trend/record_loading.h"

#include <QSize>
#include <QString>

namespace trend
{

// A picture of a record for a report: the trend's chart of the selected readings, PNG or SVG by
// the output's extension, titled with the record's file name.
struct PlotRequest {
    QString record;
    QString output;
    QSize size{1200, 600};
    RecordSelection selection;
};

struct PlotOutcome {
    bool drawn = false;
    QString error; // one line, when not drawn
    QString note;  // something the user should know although it was drawn
};

// Whether the file name asks for SVG (else PNG); empty when it asks for neither.
enum class PictureFormat { Png, Svg };
std::optional<PictureFormat> PictureFormatOf(const QString &path);

// Needs a QGuiApplication (any platform, offscreen included) for the fonts.
PlotOutcome RenderPlot(const PlotRequest &request);

// What a plot of a loaded record shows, under this title, in the user's local time; and the
// painter that draws it at a size, its text and lines in proportion to the picture.
ChartContent PlotContent(const LoadedRecord &record, const QString &title);
ChartPainter PlotPainter(QSize size);

} // namespace trend
