#include "core/reading.h"
#include "core/reading_summary.h"
#include "trend/trend_window.h"
#include "tests/support/event_wait.h"
#include "tests/support/record_file.h"
#include "tests/window/window_menu_fixture.h"

#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

#include <set>

namespace
{

template <class Form> class MenuActions : public WindowMenuFixture<Form>
{
  protected:
    void TearDown() override
    {
        WindowMenuFixture<Form>::TearDown();
        core::SetDecimalSeparator('.');
    }
};

TYPED_TEST_SUITE(MenuActions, MeterForms, MeterFormNames);

// The dialog starts at a dated name in the documents folder; the recording is the one --record
// makes; the menu names the file while it runs; stopping closes it, and later readings are not
// in it. The next dialog starts in the folder used.
TYPED_TEST(MenuActions, RecordsToTheChosenFileAndStops)
{
    const QString path = this->user.Folder(QStringLiteral("Labs")) + QStringLiteral("/run.csv");
    this->answerDialogWith(path);
    this->connectBoard();

    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    this->menu().Record->trigger();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    ASSERT_EQ(this->suggestions.size(), 1u);
    const QFileInfo suggested(this->suggestions.front());
    EXPECT_EQ(suggested.absolutePath(), this->user.Documents());
    const auto name = QRegularExpression(QStringLiteral("^lecturas-(\\d{8}-\\d{6})\\.csv$"))
                          .match(suggested.fileName());
    ASSERT_TRUE(name.hasMatch()) << suggested.fileName().toStdString();
    const QDateTime named =
        QDateTime::fromString(name.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
    EXPECT_TRUE(named >= before.addMSecs(-before.time().msec()) && named <= after)
        << name.captured(1).toStdString();

    EXPECT_EQ(this->menu().StopRecording->text(), QStringLiteral("Dejar de grabar (run.csv)"));
    EXPECT_TRUE(this->menu().StopRecording->isEnabled());
    EXPECT_FALSE(this->menu().Record->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return RecordFileReadings(path).size() >= 3; }));

    this->menu().StopRecording->trigger();
    const auto recorded = RecordFileLines(path).size();
    EXPECT_EQ(this->menu().StopRecording->text(), QStringLiteral("Dejar de grabar"));
    EXPECT_FALSE(this->menu().StopRecording->isEnabled());
    EXPECT_TRUE(this->menu().Record->isEnabled());
    ASSERT_TRUE(this->pollsMore(3));
    RunPendingEvents();
    EXPECT_EQ(RecordFileLines(path).size(), recorded);
    EXPECT_TRUE(RecordFileIsWhole(path));
    EXPECT_EQ(RecordFileLines(path).front(), QByteArray("time,input,reading,volts"));
    EXPECT_TRUE(this->recorder.boxes.empty());

    this->answerDialogWith({});
    this->menu().Record->trigger();
    ASSERT_EQ(this->suggestions.size(), 2u);
    EXPECT_EQ(QFileInfo(this->suggestions.back()).absolutePath(), QFileInfo(path).absolutePath());
}

// A cancelled dialog changes nothing; a file that cannot be made is said once and the window
// measures on without recording; neither folder is remembered.
TYPED_TEST(MenuActions, CancelledOrImpossibleFileRecordsNothing)
{
    this->connectBoard();
    this->answerDialogWith({});
    this->menu().Record->trigger();
    EXPECT_TRUE(this->menu().Record->isEnabled());
    EXPECT_FALSE(this->menu().StopRecording->isEnabled());

    const QString impossible = this->user.Home() + QStringLiteral("/no such folder/run.csv");
    this->answerDialogWith(impossible);
    this->menu().Record->trigger();
    ASSERT_EQ(this->recorder.boxes.size(), 1u);
    EXPECT_TRUE(this->recorder.boxes.front().text.startsWith(
        QStringLiteral("No se pueden grabar las lecturas en ") + impossible))
        << this->recorder.boxes.front().text.toStdString();
    EXPECT_TRUE(this->menu().Record->isEnabled());
    EXPECT_EQ(this->menu().StopRecording->text(), QStringLiteral("Dejar de grabar"));
    ASSERT_TRUE(this->pollsMore(3));
    EXPECT_EQ(this->recorder.boxes.size(), 1u);
    EXPECT_EQ(this->form->Connected, 1);

    this->menu().Record->trigger();
    EXPECT_EQ(QFileInfo(this->suggestions.back()).absolutePath(), this->user.Documents());
}

// A file that takes no more lines (a full disk) is said once; the menu and the trend's title no
// longer say that the window records, and the window measures on.
TYPED_TEST(MenuActions, FileThatStopsTakingLinesIsSaidOnce)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full on this system";
    this->form->ShowTrend();
    const QString title = this->readings().Trend()->windowTitle();
    this->answerDialogWith(QStringLiteral("/dev/full"));
    this->menu().Record->trigger();
    EXPECT_EQ(this->menu().StopRecording->text(), QStringLiteral("Dejar de grabar (full)"));
    this->connectBoard();
    ASSERT_TRUE(WaitUntil([&] { return !this->recorder.boxes.empty(); }));
    EXPECT_TRUE(this->recorder.boxes.front().text.startsWith(
        QStringLiteral("No se pueden grabar las lecturas en /dev/full")));
    EXPECT_FALSE(this->menu().StopRecording->isEnabled());
    EXPECT_TRUE(this->menu().Record->isEnabled());
    EXPECT_EQ(this->readings().Trend()->windowTitle(), title);
    ASSERT_TRUE(this->pollsMore(3));
    EXPECT_EQ(this->recorder.boxes.size(), 1u);
    EXPECT_EQ(this->form->Connected, 1);
}

// --record shows in the menu as a recording from the menu does, and the menu stops it.
TYPED_TEST(MenuActions, RecordingFromTheCommandLineIsStoppedFromTheMenu)
{
    const QString path = this->user.Folder(QStringLiteral("cli")) + QStringLiteral("/cli.csv");
    this->form->RecordTo(path);
    EXPECT_EQ(this->menu().StopRecording->text(), QStringLiteral("Dejar de grabar (cli.csv)"));
    this->connectBoard();
    ASSERT_TRUE(WaitUntil([&] { return RecordFileReadings(path).size() >= 1; }));
    this->menu().StopRecording->trigger();
    const auto recorded = RecordFileLines(path).size();
    ASSERT_TRUE(this->pollsMore(2));
    RunPendingEvents();
    EXPECT_EQ(RecordFileLines(path).size(), recorded);
}

// Nothing to copy before the first reading; then the last reading of the gauge right-clicked,
// as the window took it, with the user's decimal separator.
TYPED_TEST(MenuActions, CopiesTheLastReading)
{
    core::SetDecimalSeparator(',');
    for (int input = 0; input < 4; ++input)
        this->board.SetReading(input, 673); // 36.1474609375 V
    std::set<QString> taken;
    QObject::connect(this->form.get(), &platform::TMeterForm::ReadingTaken, this->form.get(),
                     [&](const core::RecordEntry &r) {
                         // A0, the first input read, in quadmeter.
                         if (r.input == core::NoInput || r.input == 0)
                             taken.insert(QString::fromStdString(core::ReadingSummary(r, ',')));
                     });
    EXPECT_FALSE(this->menu().CopyReading->isEnabled());
    this->connectBoard();
    ASSERT_TRUE(WaitUntil([&] { return !taken.empty(); }));
    QTest::mouseClick(this->form->windowHandle(), Qt::RightButton, {},
                      this->form->instrumento1->geometry().center());
    ASSERT_TRUE(this->menu().isVisible());
    ASSERT_TRUE(this->menu().CopyReading->isEnabled());

    QGuiApplication::clipboard()->clear();
    this->menu().CopyReading->trigger();
    this->menu().close();
    const QString text = QGuiApplication::clipboard()->text();
    const bool unimeter = std::is_same_v<TypeParam, unimeter::TForm1>;
    const QString pattern =
        unimeter ? QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  \\d+,\\d\\d V$")
                 : QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  A0  \\d+,\\d\\d V$");
    EXPECT_TRUE(QRegularExpression(pattern).match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(taken.count(text), 1u) << text.toStdString();
}

} // namespace
