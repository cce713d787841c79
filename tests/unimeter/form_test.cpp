/*
 * Runs the unimeter window against a simulated meter board and checks what a user sees: gauge,
 * digital display, button caption, port list and error boxes. The fixture supplies the form, the
 * board, the COM port mapping and a recorder of message boxes, and a click connects or
 * disconnects. Readings arrive while events are processed, so tests set one on the board and wait
 * for the window to show it before asserting.
 */
#include "core/reading.h"
#include "tests/support/event_wait.h"
#include "tests/support/meter_form_fixture.h"
#include "unimeter/tform1.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

#include <memory>

namespace
{

using unimeter::TForm1;

// Deadline for the waits in this suite; at the 100 ms timer interval checked below it leaves room
// for about 50 ticks.
constexpr std::chrono::milliseconds WaitMs{5000};

class UnimeterForm : public MeterFormFixture<TForm1>
{
  protected:
    void TearDown() override
    {
        MeterFormFixture::TearDown();
        // The separator is shared by the whole process, so a test that set ',' must not pass it on
        // to the next one.
        core::SetDecimalSeparator('.');
    }

    bool showsReading(std::uint16_t reading)
    {
        // The reading is split into the two bytes ReadingToVolts takes: 1023 becomes 3 and 255,
        // 512 becomes 2 and 0.
        const float volts = core::ReadingToVolts(reading >> 8, reading & 0xFF);
        return WaitUntil(
            [&] {
                // Exact float equality holds only while the form arrives at the very same float
                // for these two bytes.
                return form->instrumento1->Position() == volts &&
                       form->lcd->Indicatorstring() ==
                           QString::fromStdString(core::VoltsToText(volts));
            },
            WaitMs);
    }
    // unimeter also puts its exchange back to idle.
    void expectDisconnected()
    {
        // The qualified name is needed because this method hides the base one; the leading space
        // belongs to the expected caption.
        MeterFormFixture::expectDisconnected(QStringLiteral(" Conectar UART"));
        EXPECT_EQ(form->Exchange().RxState, 0);
    }
};

TEST_F(UnimeterForm, OpensDisconnectedWithItsControlsInPlace)
{
    EXPECT_EQ(form->size(), QSize(417, 537));
    EXPECT_EQ(form->windowTitle().left(1), QStringLiteral(" "));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);

    struct Place {
        const char *name;
        QWidget *control;
        QRect rect;
    };
    const Place places[] = {
        {"Bevel3", form->Bevel3, {0, 0, 417, 537}},
        {"Bevel1", form->Bevel1, {40, 440, 337, 81}},
        {"Bevel2", form->Bevel2, {16, 344, 97, 73}},
        {"Puerto", form->Puerto, {24, 375, 81, 24}},
        {"instrumento1", form->instrumento1, {16, 16, 385, 297}},
        {"Boton1", form->Boton1, {48, 456, 321, 49}},
        {"lcd", form->lcd, {208, 328, 193, 97}},
    };
    for (const Place &p : places)
        EXPECT_EQ(p.control->geometry(), p.rect) << p.name;
    EXPECT_EQ(form->Label1->pos(), QPoint(24, 352));
    EXPECT_EQ(form->Label1->text(), QStringLiteral("9600 Baudios "));

    EXPECT_EQ(form->Puerto->currentText(), QStringLiteral("COM1"));
    // The box shows COM1 although no list entry is selected, hence index -1 beside port number 1.
    EXPECT_EQ(form->Puerto->ItemIndex(), -1);
    ASSERT_EQ(form->Puerto->count(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(form->Puerto->itemText(i), QStringLiteral("COM%1").arg(i + 1));
    EXPECT_TRUE(form->Boton1->isEnabled());
    EXPECT_EQ(form->Timer1->interval(), 100);
    EXPECT_EQ(form->PuertoCom->PortNum(), 1);
    EXPECT_EQ(form->instrumento1->Position(), 0.0f);
    EXPECT_EQ(form->lcd->Indicatorstring(), QStringLiteral("0"));
    expectDisconnected();
}

TEST_F(UnimeterForm, ConnectsToCom1PollsAndDisconnects)
{
    board.SetReading(0, 1023);
    click();
    EXPECT_EQ(form->Connected, 1);
    EXPECT_EQ(form->Boton1->text(), QStringLiteral("Desconectar"));
    EXPECT_FALSE(form->Puerto->isEnabled());
    EXPECT_TRUE(form->Timer1->isActive());
    ASSERT_TRUE(showsReading(1023));
    ASSERT_GE(board.Log().size(), 2u);
    EXPECT_EQ(board.Log()[0].byte, 0xFE);
    EXPECT_EQ(board.Log()[1].byte, 0xFF);

    // Changed while connected: only a window that goes on polling can show it.
    board.SetReading(0, 512);
    ASSERT_TRUE(showsReading(512));

    click();
    expectDisconnected();
    EXPECT_EQ(form->instrumento1->Position(), 0.0f);
    EXPECT_EQ(form->lcd->Indicatorstring(), QStringLiteral("0"));
    EXPECT_TRUE(recorder.boxes.empty());

    // The port is free again for another program.
    platform::TVaComm other;
    other.SetPortNum(1);
    EXPECT_NO_THROW(other.Open());
}

TEST_F(UnimeterForm, ReadingTextFollowsTheRegionalSeparator)
{
    core::SetDecimalSeparator(',');
    board.SetReading(0, 512);
    click();
    ASSERT_TRUE(WaitUntil([&] { return form->lcd->Indicatorstring() == "27,5"; }, WaitMs));
    click();
    EXPECT_EQ(form->lcd->Indicatorstring(), QStringLiteral("0"));
}

TEST_F(UnimeterForm, PickingAPortSetsItsNumberAndTypedTextNamesNone)
{
    struct Case {
        const char *name;
        std::function<void(TForm1 &)> act;
        int port;
    };
    // The cases share one form and run in order: the second deletes the text the first left, and
    // the third adds x to what the second typed.
    const Case cases[] = {
        {"pick COM3",
         [](TForm1 &f) {
             f.Puerto->setCurrentIndex(2);
             // setCurrentIndex alone does not emit activated, which Qt reserves for a user's
             // choice, so the test sends it.
             emit f.Puerto->activated(2);
         },
         3},
        {"type com5", [](TForm1 &f) { QTest::keyClicks(f.Puerto->lineEdit(), "\b\b\b\b\bcom5"); },
         5},
        {"type garbage", [](TForm1 &f) { QTest::keyClicks(f.Puerto->lineEdit(), "x"); }, 0},
    };
    for (const Case &c : cases) {
        c.act(*form);
        EXPECT_EQ(form->PuertoCom->PortNum(), c.port) << c.name;
    }
}

// The box keeps its own text and caption; under them it says why and what to do.
TEST_F(UnimeterForm, PortThatCannotBeOpenedIsReportedAndChangesNothing)
{
    // In the last case this same process holds the port, so the message must give the test's own
    // name and PID; comm ends in a newline, hence the trim.
    QFile comm(QStringLiteral("/proc/self/comm"));
    ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
    const QString self = QStringLiteral("%1 (PID %2)")
                             .arg(QString::fromLocal8Bit(comm.readAll()).trimmed())
                             .arg(QCoreApplication::applicationPid());
    struct Case {
        const char *name;
        // Sets up the failure; a returned port object keeps COM1 taken until the test resets it.
        std::function<std::unique_ptr<platform::TVaComm>(TForm1 &)> arrange;
        QString details; // the lines under the box's text
    };
    const Case cases[] = {
        {"missing device",
         [this](TForm1 &) {
             ports.emplace("METER_PORTS", "/dev/no-such-meter-port");
             return nullptr;
         },
         "COM1 (/dev/no-such-meter-port) no existe.\n¿Está conectada la placa? Conéctela y vuelva "
         "a intentarlo.\nPuertos serie presentes ahora: "},
        {"port 0 from typed text",
         [](TForm1 &f) {
             QTest::keyClicks(f.Puerto->lineEdit(), "?");
             return nullptr;
         },
         "No se ha elegido ningún puerto.\nElija en la lista el puerto de la placa."},
        {"held by another program",
         [](TForm1 &) {
             auto other = std::make_unique<platform::TVaComm>();
             other->SetPortNum(1);
             other->Open();
             return other;
         },
         "COM1 (" + board.Path() + ") está en uso por otro programa: " + self +
             ".\nCierre ese programa, o desconéctelo de la placa, y vuelva a intentarlo."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh window. The calls stay balanced: this undoes the previous SetUp,
        // and gtest's final TearDown undoes the last one.
        TearDown();
        SetUp();
        recorder.boxes.clear();
        // Must outlive the click, or the port would be free again.
        auto holder = c.arrange(*form);
        click();
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0].text, QStringLiteral("EL PUERTO NO ESTA DISPONIBLE"));
        EXPECT_EQ(recorder.boxes[0].caption, QStringLiteral("ERROR"));
        EXPECT_EQ(recorder.boxes[0].icon, platform::BoxIcon::Stop);
        // Only the start is compared, because the list of ports present depends on the machine.
        EXPECT_TRUE(recorder.boxes[0].details.startsWith(c.details))
            << recorder.boxes[0].details.toStdString();
        expectDisconnected();

        // The failure leaves nothing behind: with its cause gone, the next click connects.
        holder.reset();
        // These two lines undo whichever cause the case set: the mapping for the missing device,
        // the port choice for the typed text.
        ports.emplace("METER_PORTS", board.Path().toLocal8Bit());
        PickCom1(*form);
        click();
        EXPECT_EQ(form->Connected, 1);
        EXPECT_EQ(recorder.boxes.size(), 1u);
    }
}

TEST_F(UnimeterForm, FailedConnectThenSuccessfulOne)
{
    auto other = std::make_unique<platform::TVaComm>();
    other->SetPortNum(1);
    other->Open();
    click();
    ASSERT_EQ(recorder.boxes.size(), 1u);
    // Destroying the holder frees COM1; the same window then retries without its port being picked
    // again.
    other.reset();
    board.SetReading(0, 100);
    click();
    EXPECT_EQ(form->Connected, 1);
    EXPECT_TRUE(showsReading(100));
    EXPECT_EQ(recorder.boxes.size(), 1u);
}

TEST_F(UnimeterForm, DeviceLossIsReportedOnceAndLeavesTheWindowDisconnected)
{
    board.SetReading(0, 300);
    click();
    ASSERT_TRUE(showsReading(300));
    board.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !recorder.boxes.empty(); }, WaitMs));
    // Lets queued events run, so that a second report of the same loss would be counted below.
    RunPendingEvents();
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].caption, platform::Application::Title());
    EXPECT_EQ(recorder.boxes[0].icon, platform::BoxIcon::Stop);
    expectDisconnected();
    EXPECT_EQ(form->lcd->Indicatorstring(), QStringLiteral("0"));
    EXPECT_EQ(form->instrumento1->Position(), 0.0f);

    // The board comes back (on a new device) and connecting works again.
    PtyBoard back;
    back.SetReading(0, 1000);
    // The port number stays 1 while its device changes, so reconnecting must look the mapping up
    // again.
    ports.emplace("METER_PORTS", back.Path().toLocal8Bit());
    click();
    EXPECT_EQ(form->Connected, 1);
    EXPECT_TRUE(showsReading(1000));
}

} // namespace
