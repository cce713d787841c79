#include "tests/robustness/window_fixture.h"
#include "tests/support/event_wait.h"
#include "tests/support/record_file.h"

#include "trend/trend_window.h"
#include "window/meter_form.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>

namespace
{

// Blocks the window's thread again and again for a random 40 to 140 ms, as a file dialog
// opening, a second program starting or a busy machine does: ticks fall due and replies come
// while nothing is handled. A stall comes at random moments of a timer of its own, and after
// one in three arrivals the window has handled (a reply to one request taken, the next request
// sent), the moment the exchange is most exposed.
class ThreadStaller
{
  public:
    explicit ThreadStaller(platform::TVaComm &port) : port_(port), arrival_(port.OnRxChar)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            stall();
            next();
        });
        next();
        port_.OnRxChar = [this](int count) {
            arrival_(count);
            if (std::uniform_int_distribution(0, 2)(random_) == 0)
                stall();
        };
    }
    ~ThreadStaller() { port_.OnRxChar = arrival_; }
    int Stalls() const { return stalls_; }

  private:
    void stall()
    {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution(40, 140)(random_)));
        ++stalls_;
    }
    void next() { timer_.start(std::uniform_int_distribution(0, 100)(random_)); }

    platform::TVaComm &port_;
    std::function<void(int)> arrival_;
    QTimer timer_;
    std::mt19937 random_{20};
    int stalls_ = 0;
};

using StalledWindow = WindowRobustness;

// Bounds a hung test only: on a loaded machine a dozen readings through the stalls take seconds.
constexpr std::chrono::seconds StallingBound{120};

// Each input of the board holds a reading of its own, whose bytes are found in no other: a
// reading made of bytes of two replies, or one input's reading under another's name, is none
// of them. Through dozens of stalls the window records readings, and every line of the record
// carries its own input's reading; what was not the board's was dropped.
TEST_P(StalledWindow, RecordsOnlyEachInputsOwnReading)
{
    const std::map<std::string, std::uint16_t> own{
        {"A0", 0x0123}, {"A1", 0x0245}, {"A2", 0x0367}, {"A3", 0x0089}};
    ASSERT_NO_FATAL_FAILURE(
        StartBoard({"--reading", "0=0x0123", "--reading", "1=0x0245", "--reading", "2=0x0367",
                    "--reading", "3=0x0089", "--fixed"}));
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    auto *form = qobject_cast<platform::TMeterForm *>(&window_->Widget());
    ASSERT_TRUE(form);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stalled.csv"));
    form->RecordTo(path);
    int taken = 0;
    int dropped = 0;
    QObject::connect(form, &platform::TMeterForm::ReadingTaken, [&] { ++taken; });
    QObject::connect(form, &platform::TMeterForm::ReadingDropped, [&] { ++dropped; });

    window_->Click();
    ASSERT_TRUE(window_->Connected());
    ASSERT_TRUE(WaitUntil([&] { return taken >= 4; }, WaitMs));
    const int beforeStalls = taken;
    {
        ThreadStaller staller(*form->PuertoCom);
        // Readings still come, if slowly on a loaded machine.
        ASSERT_TRUE(WaitUntil([&] { return staller.Stalls() >= 60 && taken >= beforeStalls + 12; },
                              StallingBound))
            << staller.Stalls() << " stalls, " << taken - beforeStalls << " readings";
        RecordProperty("stalls", staller.Stalls());
    }
    window_->Click();
    ASSERT_TRUE(window_->Disconnected());

    int wrong = 0;
    const auto recorded = RecordFileReadings(path);
    for (const auto &r : recorded) {
        // unimeter names no input: the board answers for A0, picked when it started.
        const std::uint16_t expected = own.at(r.input.empty() ? "A0" : r.input);
        if (r.reading != expected) {
            ++wrong;
            ADD_FAILURE() << r.time << " '" << r.input << "' " << r.reading << ", not " << expected;
        }
    }
    EXPECT_EQ(int(recorded.size()), taken);
    // The trend's status line counts the readings dropped.
    ASSERT_TRUE(form->Readings->Trend());
    const auto labels = form->Readings->Trend()->findChildren<QLabel *>();
    EXPECT_EQ(dropped > 0,
              std::any_of(labels.begin(), labels.end(),
                          [&](const QLabel *label) {
                              return label->text().startsWith(
                                  dropped == 1
                                      ? QStringLiteral("1 lectura descartada")
                                      : QStringLiteral("%1 lecturas descartadas").arg(dropped));
                          }))
        << dropped << " dropped";
    RecordProperty("recorded", int(recorded.size()));
    RecordProperty("dropped", dropped);
    RecordProperty("wrong", wrong);
    EXPECT_TRUE(recorder_.boxes.empty());
}

// A board that leaves out every 25th reply byte: what it owed is given up after a few quiet
// ticks, so the window goes on taking readings, all of them its input's own, rather than
// waiting for ever for replies that never come.
TEST_P(StalledWindow, BoardThatLosesRepliesStillGivesReadings)
{
    ASSERT_NO_FATAL_FAILURE(
        StartBoard({"--reading", "0=0x0123", "--reading", "1=0x0245", "--reading", "2=0x0367",
                    "--reading", "3=0x0089", "--fixed", "--drop", "25"}));
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    auto *form = qobject_cast<platform::TMeterForm *>(&window_->Widget());
    ASSERT_TRUE(form);
    const std::map<int, std::uint16_t> own{
        {core::NoInput, 0x0123}, {0, 0x0123}, {1, 0x0245}, {2, 0x0367}, {3, 0x0089}};
    int taken = 0;
    QObject::connect(form, &platform::TMeterForm::ReadingTaken, [&](const core::RecordEntry &r) {
        ++taken;
        EXPECT_EQ(r.reading, own.at(r.input)) << "input " << r.input;
    });
    window_->Click();
    ASSERT_TRUE(window_->Connected());
    EXPECT_TRUE(WaitUntil([&] { return taken >= 20; }, StallingBound)) << taken << " readings";
    EXPECT_TRUE(recorder_.boxes.empty());
}

FOR_BOTH_PROGRAMS(StalledWindow);

} // namespace
