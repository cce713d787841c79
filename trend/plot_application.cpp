#include "trend/plot_application.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace trend
{

namespace
{

constexpr int SmallestSide = 100;
constexpr int LargestSide = 10000;

} // namespace

bool PlotRequested(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], "--plot") == 0 || std::strncmp(argv[i], "--plot=", 7) == 0)
            return true;
    }
    return false;
}

std::unique_ptr<QCoreApplication> MakePlotApplication(int &argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Standard error holds the program's own messages, one line per failure: Qt's remarks on
    // the session it runs in (no runtime directory under cron, say) are not the user's concern.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    return std::make_unique<QGuiApplication>(argc, argv);
}

std::optional<QSize> ParsePictureSize(const QString &text)
{
    const QStringList sides = text.toLower().split(QLatin1Char('x'));
    if (sides.size() != 2)
        return std::nullopt;
    bool okWidth = false, okHeight = false;
    const int width = sides[0].toInt(&okWidth);
    const int height = sides[1].toInt(&okHeight);
    if (!okWidth || !okHeight || width < SmallestSide || height < SmallestSide ||
        width > LargestSide || height > LargestSide)
        return std::nullopt;
    return QSize(width, height);
}

} // namespace trend
