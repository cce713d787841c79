#include "core/reading.h"
#include "quadmeter/tform1.h"
#include "tests/support/event_wait.h"
#include "tests/support/meter_form_fixture.h"
#include "tests/support/quadmeter_gauges.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <memory>
#include <optional>
#include <vector>

namespace
{

using quadmeter::TForm1;

constexpr std::chrono::milliseconds WaitMs{5000};

float voltsOf(std::uint16_t reading)
{
    return core::ReadingToVolts(reading >> 8, reading & 0xFF);
}

class QuadmeterForm : public MeterFormFixture<TForm1>
{
  protected:
    void expectDisconnected()
    {
        MeterFormFixture::expectDisconnected(QStringLiteral("Conectar con Arduino"));
    }
};

TEST_F(QuadmeterForm, OpensWithItsSixteenComponentsAndTheButtonGreyed)
{
    EXPECT_EQ(form->size(), QSize(641, 665));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);

    struct Place {
        const char *name;
        QObject *component;
        QRect rect;
    };
    const Place order[] = {
        {"Bevel1", form->Bevel1, {8, 40, 625, 609}},
        {"Bevel2", form->Bevel2, {112, 536, 97, 41}},
        {"Label1", form->Label1, {24, 560, 78, 13}},
        {"VrLabel4", form->VrLabel4, {24, 536, 81, 25}},
        {"VrLabel5", form->VrLabel5, {368, 536, 241, 25}},
        {"VrLabel6", form->VrLabel6, {384, 568, 209, 25}},
        {"Bevel3", form->Bevel3, {368, 520, 241, 89}},
        {"VrLabel7", form->VrLabel7, {232, 8, 177, 25}},
        {"instrumento1", form->instrumento1, {16, 48, 297, 209}},
        {"instrumento2", form->instrumento2, {328, 48, 297, 209}},
        {"instrumento3", form->instrumento3, {16, 272, 305, 225}},
        {"Puerto", form->Puerto, {120, 543, 81, 24}},
        {"Boton1", form->Boton1, {32, 594, 193, 39}},
        {"instrumento4", form->instrumento4, {328, 272, 297, 225}},
        {"PuertoCom", form->PuertoCom, {}},
        {"Timer1", form->Timer1, {}},
    };
    QObjectList created;
    for (QObject *child : form->children())
        if (std::any_of(std::begin(order), std::end(order),
                        [&](const Place &p) { return p.component == child; }))
            created.push_back(child);
    ASSERT_EQ(created.size(), std::size(order));
    for (std::size_t i = 0; i < std::size(order); ++i) {
        EXPECT_EQ(created[i], order[i].component) << "creation order at " << order[i].name;
        if (auto *w = qobject_cast<QWidget *>(order[i].component)) {
            EXPECT_EQ(w->geometry(), order[i].rect) << order[i].name;
        }
    }

    const char *captions[] = {"A0", "A1", "A2", "A3"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(form->Gauge(c)->Settings().Caption, QString::fromLatin1(captions[c]));
    EXPECT_TRUE(GaugesShow(*form, {0, 0, 0, 0}));
    EXPECT_EQ(form->Puerto->currentText(), QStringLiteral("Puerto?"));
    EXPECT_EQ(form->Puerto->ItemIndex(), -1);
    EXPECT_EQ(form->PuertoCom->PortNum(), 0);
    EXPECT_EQ(form->Timer1->interval(), 50);
    EXPECT_FALSE(form->Boton1->isEnabled());
    expectDisconnected();
}

TEST_F(QuadmeterForm, ButtonIgnoresClicksUntilThePortListChanges)
{
    click();
    EXPECT_EQ(form->Connected, 0);
    EXPECT_TRUE(recorder.boxes.empty());

    QTest::keyClicks(form->Puerto->lineEdit(), "x");
    EXPECT_TRUE(form->Boton1->isEnabled());
    EXPECT_EQ(form->PuertoCom->PortNum(), 0);
    click(); // port 0 names no device
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text,
              QStringLiteral("ERROR!! EL PUERTO YA ESTA ABIERTO O NO EXISTE!!!"));
    EXPECT_EQ(recorder.boxes[0].caption, QStringLiteral("Tavrel"));
    EXPECT_EQ(recorder.boxes[0].icon, platform::BoxIcon::None);
    // Under its own text, why and what to do.
    EXPECT_EQ(recorder.boxes[0].details,
              QStringLiteral("No se ha elegido ningún puerto.\nElija en la lista el puerto de la "
                             "placa."));
    expectDisconnected();
    EXPECT_TRUE(form->Boton1->isEnabled());

    // The failure leaves nothing behind: with a port that exists picked, the next click connects.
    PickCom1(*form);
    click();
    EXPECT_EQ(form->Connected, 1);
    EXPECT_EQ(recorder.boxes.size(), 1u);
}

TEST_F(QuadmeterForm, EachGaugeFollowsItsOwnInputPolledInTurn)
{
    const std::uint16_t readings[] = {100, 300, 512, 1023};
    for (int c = 0; c < 4; ++c)
        board.SetReading(c, readings[c]);
    PickCom1(*form);
    click();
    EXPECT_EQ(form->Connected, 1);
    EXPECT_EQ(form->Boton1->text(), QStringLiteral("Cortar"));
    EXPECT_FALSE(form->Puerto->isEnabled());
    ASSERT_TRUE(GaugesComeToShow(
        *form,
        {voltsOf(readings[0]), voltsOf(readings[1]), voltsOf(readings[2]), voltsOf(readings[3])},
        WaitMs));

    // Inputs are named in turn 0, 1, 2, 3, 0, ...; a tick that comes before the reply names the
    // same input again, and a reply that comes only after the next tick is taken for the next
    // exchange, which can move the poll on by two. Never backwards, never further. Each channel
    // byte is followed by the request.
    int previous = -1;
    const auto &log = board.Log();
    for (std::size_t i = 0; i + 1 < log.size(); ++i) {
        const int byte = log[i].byte;
        if (byte > 3)
            continue;
        if (previous >= 0 && byte != previous) {
            EXPECT_TRUE(byte == (previous + 1) % 4 || byte == (previous + 2) % 4)
                << "input " << byte << " after " << previous << " at byte " << i;
        }
        previous = byte;
        EXPECT_EQ(log[i + 1].byte, 0xFE) << "at byte " << i;
    }

    click();
    expectDisconnected();
    EXPECT_TRUE(GaugesShow(*form, {0, 0, 0, 0}));
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(QuadmeterForm, ExchangeResumesWhereItStoodAfterDisconnect)
{
    PickCom1(*form);
    board.SetAnswering(false);
    click();
    // Wait until the board has taken the request too: one it read only after the reconnect
    // would be answered then, and its stale reply taken for the resumed exchange.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return std::any_of(board.Log().begin(), board.Log().end(),
                               [](const PtyBoard::Received &r) { return r.byte == 0xFE; });
        },
        WaitMs));
    click();
    // As if the board had answered the low byte of input 2 just before the disconnect.
    form->Exchange().RxState = 1;
    form->Exchange().Channel = 2;
    form->Exchange().LowByte = 0x05;
    click();
    click();
    EXPECT_EQ(form->Exchange().RxState, 1);
    EXPECT_EQ(form->Exchange().Channel, 2);

    const std::uint16_t own[] = {0x0011, 0x0022, 0x0107, 0x0203};
    for (int c = 0; c < 4; ++c)
        board.SetReading(c, own[c]);
    board.SetAnswering(true);
    // What the window makes of each completed exchange, in order: the reading it shows, or
    // none for one it drops, with input 2's gauge as it stood then.
    std::vector<std::optional<core::RecordEntry>> outcomes;
    std::vector<float> inputTwoShown;
    QObject::connect(form.get(), &platform::TMeterForm::ReadingTaken,
                     [&](const core::RecordEntry &r) { outcomes.emplace_back(r); });
    QObject::connect(form.get(), &platform::TMeterForm::ReadingDropped, [&] {
        outcomes.emplace_back();
        inputTwoShown.push_back(form->instrumento3->Position());
    });
    click();
    // The first byte to arrive, the low byte 0x07 of input 2, completes the old exchange; a
    // reading of bytes from two connections is not the board's, and the gauge keeps its 0.
    // The poll goes on from there with readings of the board's own.
    ASSERT_TRUE(
        WaitUntil([&] { return !outcomes.empty() && outcomes.back().has_value(); }, WaitMs));
    ASSERT_FALSE(outcomes.front().has_value());
    EXPECT_EQ(inputTwoShown.at(0), 0.0f);
    EXPECT_EQ(outcomes.back()->reading, own[outcomes.back()->input]);
}

TEST_F(QuadmeterForm, DeviceLossIsReportedOnceAndReconnectWorks)
{
    board.SetReading(1, 777);
    PickCom1(*form);
    click();
    ASSERT_TRUE(WaitUntil([&] { return form->instrumento2->Position() == voltsOf(777); }, WaitMs));
    board.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !recorder.boxes.empty(); }, WaitMs));
    RunPendingEvents();
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].icon, platform::BoxIcon::Stop);
    expectDisconnected();
    EXPECT_TRUE(GaugesShow(*form, {0, 0, 0, 0}));

    PtyBoard back;
    back.SetReading(1, 888);
    ports.emplace("METER_PORTS", back.Path().toLocal8Bit());
    click();
    EXPECT_EQ(form->Connected, 1);
    EXPECT_TRUE(WaitUntil([&] { return form->instrumento2->Position() == voltsOf(888); }, WaitMs));
}

TEST_F(QuadmeterForm, RefusedDiscardIsShownOnceAndTheDisconnectStillFinishes)
{
    board.SetReading(0, 200);
    PickCom1(*form);
    click();
    ASSERT_TRUE(WaitUntil([&] { return form->instrumento1->Position() == voltsOf(200); }, WaitMs));
    // The adapter is pulled and the user clicks before anything else is noticed: the device
    // refuses to discard its queues.
    board.Unplug();
    click();
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_TRUE(recorder.boxes[0].text.startsWith(QStringLiteral("Error clearing buffers (")))
        << recorder.boxes[0].text.toStdString();
    EXPECT_EQ(recorder.boxes[0].icon, platform::BoxIcon::Stop);
    expectDisconnected();
    EXPECT_TRUE(GaugesShow(*form, {0, 0, 0, 0}));
    RunPendingEvents();
    EXPECT_EQ(recorder.boxes.size(), 1u) << "no second report of the same loss";
}

} // namespace
