#pragma once

#include "serial/vacomm.h"

#include <QPushButton>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <ostream>

// Either program's window, shown and with COM1 picked, seen the way these tests need it: the
// button, the port, the first input's display and the texts of its boxes.
enum class Program { Unimeter, Quadmeter };

void PrintTo(Program program, std::ostream *os);

class MeterWindow
{
  public:
    static std::unique_ptr<MeterWindow> Open(Program program);
    virtual ~MeterWindow() = default;

    virtual QWidget &Widget() = 0;
    virtual QPushButton &Button() = 0;
    virtual platform::TVaComm &Port() = 0;
    virtual bool Connected() const = 0;
    // Everything as a disconnect leaves it: flag, caption, list, timer, port, display at zero.
    virtual bool Disconnected() const = 0;
    // Input A0's reading on the display (gauge, and indicator where there is one).
    virtual bool Shows(std::uint16_t reading) const = 0;
    virtual QString OpenFailureText() const = 0;
    virtual QString OpenFailureCaption() const = 0;

    // A user's click, handled at once.
    void Click();
    // A user's click as it comes during a busy spell: queued behind whatever the event loop has.
    void PostClick();
};
