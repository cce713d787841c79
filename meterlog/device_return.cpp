#include "meterlog/device_return.h"

#include <QDir>
#include <QFileInfo>

namespace meterlog
{

namespace
{

// The folder of the path, or the nearest one above it that is there.
QString nearestFolder(const QString &path)
{
    QString dir = QFileInfo(path).absolutePath();
    while (!QFileInfo(dir).isDir()) {
        const QString up = QFileInfo(dir).absolutePath();
        if (up == dir)
            break;
        dir = up;
    }
    return dir;
}

// So many times the watch moves to a folder that came (or went) while it was being placed
// before the look-up every RetryInterval takes over: far more than a device path has folders.
constexpr int MostPlacings = 16;

} // namespace

DeviceReturn::DeviceReturn(QObject *parent) : QObject(parent)
{
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &DeviceReturn::changed);
    retry_.setInterval(RetryInterval);
    connect(&retry_, &QTimer::timeout, this, &DeviceReturn::changed);
}

void DeviceReturn::Watch(const QString &path)
{
    Stop();
    path_ = QFileInfo(path).absoluteFilePath();
    watchNearest();
    // Already back (or never really gone): say so from the event loop, like any change.
    QTimer::singleShot(0, this, [this] {
        if (Watching())
            changed();
    });
}

void DeviceReturn::Stop()
{
    path_.clear();
    retry_.stop();
    const QStringList watched = watcher_.directories();
    if (!watched.isEmpty())
        watcher_.removePaths(watched);
}

bool DeviceReturn::addWatch(const QString &folder)
{
    return watcher_.addPath(folder);
}

bool DeviceReturn::watchNearest()
{
    // A folder created after the look-up but before the watch (udev makes /dev/serial/by-id
    // just before the first link in it) tells the watch nothing: look again once watched,
    // until the folder watched is still the nearest one.
    for (int placing = 0; placing < MostPlacings; ++placing) {
        const QString dir = nearestFolder(path_);
        const QStringList watched = watcher_.directories();
        if (watched.size() == 1 && watched.front() == dir)
            return true;
        if (!watched.isEmpty())
            watcher_.removePaths(watched);
        if (!addWatch(dir))
            return false;
    }
    return false;
}

void DeviceReturn::changed()
{
    if (!Watching())
        return;
    // A folder on the way may have come (or gone): watch the nearest one again.
    const bool watched = watchNearest();
    // exists() follows a link: a link whose device is not there yet is not the device.
    if (!QFileInfo::exists(path_)) {
        // Nothing to try while it is away, unless no watch would tell of its return.
        if (watched)
            retry_.stop();
        else if (!retry_.isActive())
            retry_.start();
        return;
    }
    // Present but maybe not openable yet: ask again later even if nothing more changes.
    if (!retry_.isActive())
        retry_.start();
    emit Present();
}

} // namespace meterlog
