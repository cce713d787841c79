#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

namespace meterlog
{

// Waits for a device path that went away to be there again, without polling: the system tells
// when the directory that holds the path changes (a device node or a link to it appears, or
// udev sets its permissions). Where that directory went too (the links under /dev/serial/by-id
// go with their last device) the nearest folder above it that is there is watched instead.
//
// Present() is emitted whenever the path may be there; while watching, a caller whose open
// still fails (permissions not yet set, another program probing the port) is told again after
// a change, and at the latest after RetryInterval. Should no watch hold (the system refused
// one, or folders kept coming and going while it was placed), the path is looked for every
// RetryInterval instead, so that the wait never goes on forever.
class DeviceReturn : public QObject
{
    Q_OBJECT
  public:
    static constexpr std::chrono::seconds RetryInterval{1};

    explicit DeviceReturn(QObject *parent = nullptr);

    // Starts watching for `path`; Present() follows at once (queued) when it is there already.
    void Watch(const QString &path);
    void Stop();
    bool Watching() const { return !path_.isEmpty(); }

  signals:
    void Present();

  protected:
    // Places the watch on one folder; false when the system refused it. The only step between
    // finding the nearest folder and being told of its changes: a folder created meanwhile is
    // found by looking again afterwards.
    virtual bool addWatch(const QString &folder);

  private:
    void changed();
    // True when the watch is on the nearest folder there is.
    bool watchNearest();

    QString path_;
    QFileSystemWatcher watcher_;
    QTimer retry_;
};

} // namespace meterlog
