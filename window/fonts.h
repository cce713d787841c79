#pragma once

#include <QFont>
#include <QString>

namespace platform
{

// The windows were laid out for "MS Sans Serif", "Arial" and "Courier New". Where a family is
// missing, take the installed one closest in width, so that texts fit the places they were given
// (the desktop's usual stand-in for "MS Sans Serif" is wider and cuts "9600 Baudios").
QFont DesignFont(const QString &family, int pixelSize, bool bold);

} // namespace platform
