#pragma once

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QString>

namespace display
{

// What a gauge draws on its dial; combined as flags.
enum class FaceOption {
    ShowMargin = 1,
    ShowMainTicks = 4,
    ShowSubTicks = 8,
    ShowValues = 128,
    ShowCenter = 256,
    ShowFrame = 512,
    Show3D = 1024,
    ShowCaption = 2048
};
Q_DECLARE_FLAGS(FaceOptions, FaceOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(FaceOptions)

// Everything that decides the looks of a gauge's dial and needle. A plain value: the gauge keeps a
// copy and redraws its dial only when a different one is given.
struct GaugeSettings {
    int Angle = 120;          // degrees the scale sweeps, symmetric about the vertical
    int Scale = 12;           // value at the right end of the scale
    int NumberMainTicks = 12; // main intervals; five sub intervals each
    int LengthMainTicks = 15;
    int LengthSubTicks = 8;
    int Margin = 10;
    int ArrowWidth = 1;
    int CenterRadius = 8;
    QColor FaceColor{240, 240, 240};
    QColor MarginColor{0, 0, 0};
    QColor TicksColor{0, 0, 0};
    QColor ValueColor{0, 0, 0};
    QColor CaptionColor{0, 0, 0};
    QColor ArrowColor{255, 0, 0};
    QColor CenterColor{255, 0, 0};
    // The gauge's under-minimum and over-maximum events are raised below and above these.
    // The sign that the value lies beyond a stop. Never the needle's colour: a sign that could be
    // taken for the needle would show a value that is not there.
    QColor RangeSignColor{255, 160, 0};
    double IndMinimum = 1;
    double IndMaximum = 4;
    FaceOptions Options = FaceOption::ShowMargin | FaceOption::ShowMainTicks |
                          FaceOption::ShowSubTicks | FaceOption::ShowValues |
                          FaceOption::ShowCenter | FaceOption::ShowFrame | FaceOption::Show3D |
                          FaceOption::ShowCaption;
    QString Caption;
    QFont Font;
    bool AntiAliased = false;

    bool operator==(const GaugeSettings &) const = default;
};

} // namespace display
