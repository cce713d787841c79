/*
 * Drives the real forms of both programs through one interface, so that a single test body can run
 * against either. Open builds the subclass for the program asked for, shows it and hands it over
 * once it is exposed; tests then click through Click or PostClick and read the outcome straight
 * from the form's controls. The subclasses hold what differs, the captions, box texts and displays
 * to compare with, while the delivery of a click is shared.
 */
#include "tests/robustness/meter_window.h"

#include "core/reading.h"
#include "quadmeter/tform1.h"
#include "tests/support/quadmeter_gauges.h"
#include "unimeter/tform1.h"
#include "tests/support/window_steps.h"

#include <QMetaObject>
#include <QTest>

namespace
{

float voltsOf(std::uint16_t reading)
{
    // High byte first: 0x0123 goes in as 0x01 and 0x23. Shows compares the result with ==, so the
    // gauge must hold this very float, not one close to it.
    return core::ReadingToVolts(static_cast<std::uint8_t>(reading >> 8),
                                static_cast<std::uint8_t>(reading & 0xFF));
}

class UnimeterWindow : public MeterWindow
{
  public:
    QWidget &Widget() override { return form_; }
    QPushButton &Button() override { return *form_.Boton1; }
    platform::TVaComm &Port() override { return *form_.PuertoCom; }
    bool Connected() const override { return form_.Connected == 1; }
    bool Disconnected() const override
    {
        // The caption's leading space is part of the match. A gauge or indicator still on the last
        // reading keeps this false even when the port is already closed.
        return form_.Connected == 0 && form_.Boton1->text() == QStringLiteral(" Conectar UART") &&
               form_.Puerto->isEnabled() && !form_.Timer1->isActive() &&
               !form_.PuertoCom->Active() && form_.instrumento1->Position() == 0.0f &&
               form_.lcd->Indicatorstring() == QStringLiteral("0");
    }
    bool Shows(std::uint16_t reading) const override
    {
        // Both displays must agree, so a wait on this does not end while only one of them has the
        // new reading.
        const float volts = voltsOf(reading);
        return form_.instrumento1->Position() == volts &&
               form_.lcd->Indicatorstring() == QString::fromStdString(core::VoltsToText(volts));
    }
    QString OpenFailureText() const override
    {
        return QStringLiteral("EL PUERTO NO ESTA DISPONIBLE");
    }
    QString OpenFailureCaption() const override { return QStringLiteral("ERROR"); }

  private:
    unimeter::TForm1 form_;
};

class QuadmeterWindow : public MeterWindow
{
  public:
    QuadmeterWindow()
    {
        // The button stays greyed until a port is picked.
        PickCom1(form_);
    }
    QWidget &Widget() override { return form_; }
    QPushButton &Button() override { return *form_.Boton1; }
    platform::TVaComm &Port() override { return *form_.PuertoCom; }
    bool Connected() const override { return form_.Connected == 1; }
    bool Disconnected() const override
    {
        // Here the button must also be enabled, and all four gauges, not just the first, must be
        // back at zero.
        return form_.Connected == 0 &&
               form_.Boton1->text() == QStringLiteral("Conectar con Arduino") &&
               form_.Boton1->isEnabled() && form_.Puerto->isEnabled() &&
               !form_.Timer1->isActive() && !form_.PuertoCom->Active() &&
               GaugesShow(form_, {0, 0, 0, 0});
    }
    bool Shows(std::uint16_t reading) const override
    {
        return form_.instrumento1->Position() == voltsOf(reading);
    }
    QString OpenFailureText() const override
    {
        return QStringLiteral("ERROR!! EL PUERTO YA ESTA ABIERTO O NO EXISTE!!!");
    }
    QString OpenFailureCaption() const override { return QStringLiteral("Tavrel"); }

  private:
    quadmeter::TForm1 form_;
};

} // namespace

void PrintTo(Program program, std::ostream *os)
{
    *os << (program == Program::Unimeter ? "Unimeter" : "Quadmeter");
}

std::unique_ptr<MeterWindow> MeterWindow::Open(Program program)
{
    std::unique_ptr<MeterWindow> window;
    if (program == Program::Unimeter)
        window = std::make_unique<UnimeterWindow>();
    else
        window = std::make_unique<QuadmeterWindow>();
    window->Widget().show();
    // A window not exposed within Qt's time limit is destroyed on return and the caller gets null,
    // so the result has to be checked before use.
    if (!QTest::qWaitForWindowExposed(&window->Widget()))
        return nullptr;
    return window;
}

void MeterWindow::Click()
{
    // The press and release are handled before this returns, which lets tests check the state or
    // the boxes on the next line.
    QTest::mouseClick(&Button(), Qt::LeftButton);
}

void MeterWindow::PostClick()
{
    // With the button as context, Qt drops the queued click if the button is destroyed first, so
    // the captured pointer is not used after the window has gone.
    QMetaObject::invokeMethod(
        &Button(), [this] { Click(); }, Qt::QueuedConnection);
}
