#pragma once

#include <QPoint>
#include <QSize>

namespace quadmeter
{

// Top-left corner of a styled label's text: centred, cut toward zero, and never closer than
// 2 pixels to the left edge (a text wider than the label is cut on the right only).
QPoint LabelTextOrigin(QSize label, QSize text);

} // namespace quadmeter
