#pragma once

#include <QCoreApplication>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

namespace trend
{

// Whether a command line asks for a plot ("--plot" or "--plot=..."), looked at before any
// application object exists, since a plot needs one with fonts.
bool PlotRequested(int argc, char **argv);

// The application object a plot draws with: a QGuiApplication on the offscreen platform, so
// that a plot never needs a display, whatever QT_QPA_PLATFORM says.
std::unique_ptr<QCoreApplication> MakePlotApplication(int &argc, char **argv);

// "1200x600": a picture size, each side from 100 to 10000 pixels.
std::optional<QSize> ParsePictureSize(const QString &text);

} // namespace trend
