#pragma once

#include <QIcon>
#include <QPixmap>

namespace platform
{

// The programs' own small pictures, drawn in code so they stay crisp and need no files.
QIcon ChipIcon();             // window icon: an integrated-circuit chip
QPixmap ComputerCableGlyph(); // connect button: a computer joined by a cable

} // namespace platform
