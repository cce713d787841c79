#include "window/fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <initializer_list>

namespace platform
{

namespace
{

// Earlier names win, whatever order the system lists them in; with none installed the fallback is
// returned and Qt substitutes a font itself.
QString firstInstalled(std::initializer_list<const char *> families, const QString &fallback)
{
    const QStringList installed = QFontDatabase::families();
    for (const char *family : families) {
        const QString name = QString::fromLatin1(family);
        if (installed.contains(name, Qt::CaseInsensitive))
            return name;
    }
    return fallback;
}

QString standIn(const QString &family)
{
    if (family == QLatin1String("MS Sans Serif"))
        return firstInstalled(
            {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arimo", "Arial"}, family);
    if (family == QLatin1String("Arial"))
        return firstInstalled({"Arial", "Liberation Sans", "Arimo"}, family);
    if (family == QLatin1String("Courier New"))
        return firstInstalled({"Courier New", "Liberation Mono", "Cousine"}, family);
    return family;
}

} // namespace

QFont DesignFont(const QString &family, int pixelSize, bool bold)
{
    QFont font(standIn(family));
    // Pixels, not points: the controls have pixel sizes, and text in points would grow with the
    // screen's resolution.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace platform
