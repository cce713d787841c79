#include "meterlog/device_return.h"

#include <QDir>
#include <QFileInfo>

namespace meterlog
{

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

void DeviceReturn::watchNearest()
{
    // The folder of the path, or the nearest one above it that is there.
    QString dir = QFileInfo(path_).absolutePath();
    while (!QFileInfo(dir).isDir()) {
        const QString up = QFileInfo(dir).absolutePath();
        if (up == dir)
            break;
        dir = up;
    }
    const QStringList watched = watcher_.directories();
    if (watched.size() == 1 && watched.front() == dir)
        return;
    if (!watched.isEmpty())
        watcher_.removePaths(watched);
    watcher_.addPath(dir);
}

void DeviceReturn::changed()
{
    if (!Watching())
        return;
    // A folder on the way may have come (or gone): watch the nearest one again.
    watchNearest();
    // exists() follows a link: a link whose device is not there yet is not the device.
    if (!QFileInfo::exists(path_)) {
        retry_.stop();
        return;
    }
    // Present but maybe not openable yet: ask again later even if nothing more changes.
    if (!retry_.isActive())
        retry_.start();
    emit Present();
}

} // namespace meterlog
