/*
 * Exercises the port list and the bevel as bare widgets, with no form around them. The list is fed
 * picks and keystrokes, and its Change signal, index and text are read back; the bevel is judged
 * by the pixels of its grabbed parent.
 */
#include "window/bevel.h"
#include "window/port_list.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

using platform::TPortList;

TEST(PortList, ReportsEveryPickAndEveryTypedChange)
{
    TPortList list;
    QSignalSpy changes(&list, &TPortList::Change);
    list.setEditText(QStringLiteral("COM1"));
    EXPECT_EQ(changes.count(), 0) << "set by the program, not the user";
    EXPECT_EQ(list.ItemIndex(), -1);

    // Qt emits activated only for a user's choice, so the test emits it by hand. The two calls
    // together must count as one change.
    list.setCurrentIndex(2);
    emit list.activated(2);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(list.ItemIndex(), 2);

    // Index 2 is COM3; losing its last character leaves text that names no item, hence index -1.
    QTest::keyClick(list.lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(list.currentText(), QStringLiteral("COM"));
    EXPECT_EQ(list.ItemIndex(), -1);

    QTest::keyClicks(list.lineEdit(), "7");
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(list.ItemIndex(), 6) << "typed text that names an item selects it";
    EXPECT_EQ(list.count(), 9) << "typing never adds items";
}

TEST(PortList, TooltipsTellTheDeviceBehindEachPortWhenOpened)
{
    TPortList list;
    int asked = 0;
    // The list passes its item count and gets one device per item, entry 0 being port 1. Counting
    // the calls shows that an opening costs one lookup, not nine.
    list.SetDeviceDescriber([&](int count) {
        ++asked;
        QStringList devices;
        for (int port = 1; port <= count; ++port)
            devices << QStringLiteral("/dev/ttyTEST%1").arg(port);
        return devices;
    });
    EXPECT_EQ(asked, 0) << "nothing looked up before the list opens";
    list.showPopup();
    list.hidePopup();
    EXPECT_EQ(list.itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("/dev/ttyTEST1"));
    EXPECT_EQ(list.itemData(8, Qt::ToolTipRole).toString(), QStringLiteral("/dev/ttyTEST9"));
    list.showPopup();
    list.hidePopup();
    EXPECT_EQ(asked, 2) << "refreshed, in one look, each time the list opens";
}

TEST(Bevel, LoweredBoxShadowsTopLeftAndLightsBottomRight)
{
    QWidget parent;
    parent.resize(40, 30);
    QPalette pal = parent.palette();
    // Three distinct colours, so that each sampled pixel tells which palette role painted it.
    pal.setColor(QPalette::Window, QColor(200, 200, 200));
    pal.setColor(QPalette::Dark, QColor(10, 10, 10));
    pal.setColor(QPalette::Light, QColor(250, 250, 250));
    parent.setPalette(pal);
    parent.setAutoFillBackground(true);
    auto *bevel = new platform::TBevel(&parent);
    // Covers x 5 to 24 and y 5 to 14, as the last column is 5 + 20 - 1 and the last row 5 + 10 -
    // 1. The pixels sampled below depend on these numbers.
    bevel->setGeometry(5, 5, 20, 10);
    const QImage lowered = parent.grab().toImage();
    EXPECT_EQ(lowered.pixelColor(10, 5), QColor(10, 10, 10));     // top edge
    EXPECT_EQ(lowered.pixelColor(5, 10), QColor(10, 10, 10));     // left edge
    EXPECT_EQ(lowered.pixelColor(10, 14), QColor(250, 250, 250)); // bottom edge
    EXPECT_EQ(lowered.pixelColor(24, 10), QColor(250, 250, 250)); // right edge
    EXPECT_EQ(lowered.pixelColor(12, 10), QColor(200, 200, 200)) << "inside shows through";

    // Raised swaps the two edge colours; one sample from each pair of edges is enough to show it.
    bevel->SetStyle(platform::TBevel::Style::Raised);
    const QImage raised = parent.grab().toImage();
    EXPECT_EQ(raised.pixelColor(10, 5), QColor(250, 250, 250));
    EXPECT_EQ(raised.pixelColor(24, 10), QColor(10, 10, 10));
}

} // namespace
