#include "meterlog/device_return.h"

#include "tests/support/event_wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Creates a folder at the worst moment: right after the nearest folder there was found, right
// before the watch on it is placed (as udev makes /dev/serial/by-id just after /dev/serial,
// while meterlog moves its watch down to /dev/serial).
class FolderArrivesWhileWatching : public meterlog::DeviceReturn
{
  public:
    FolderArrivesWhileWatching(QString watched, QString arriving)
        : watched_(std::move(watched)), arriving_(std::move(arriving))
    {
    }
    bool Arrived() const { return arrived_; }

  protected:
    bool addWatch(const QString &folder) override
    {
        if (!arrived_ && folder == watched_)
            arrived_ = QDir().mkdir(arriving_);
        return DeviceReturn::addWatch(folder);
    }

  private:
    QString watched_;
    QString arriving_;
    bool arrived_ = false;
};

// The link that then appears in the new folder is seen: the watch does not stay on the folder
// above it, which the new folder's own changes never reach.
TEST(DeviceReturn, SeesALinkInAFolderThatCameWhileTheWatchWasPlaced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString device = dir.filePath(QStringLiteral("ttyACM0"));
    QFile node(device);
    ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    const QString serial = QDir(dir.path()).absoluteFilePath(QStringLiteral("serial"));
    const QString byId = serial + QStringLiteral("/by-id");
    const QString link = byId + QStringLiteral("/usb-Arduino_Uno_1234-if00");

    FolderArrivesWhileWatching watch(serial, byId);
    int present = 0;
    QObject::connect(&watch, &meterlog::DeviceReturn::Present, [&] { ++present; });
    watch.Watch(link);
    RunPendingEvents();
    // /dev/serial comes; by-id comes while the watch moves down to it.
    ASSERT_TRUE(QDir().mkdir(serial));
    ASSERT_TRUE(WaitUntil([&] { return watch.Arrived(); }));
    RunPendingEvents();
    EXPECT_EQ(present, 0);

    ASSERT_TRUE(QFile::link(device, link));
    EXPECT_TRUE(WaitUntil([&] { return present > 0; }));
}

} // namespace
