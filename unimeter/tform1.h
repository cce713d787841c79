#pragma once

#include "analog_gauge.h"
#include "bevel.h"
#include "liquid_indicator.h"
#include "port_list.h"
#include "single_channel_exchange.h"
#include "vacomm.h"
#include "window_recording.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdint>

namespace unimeter
{

// The one-channel meter's window: a needle gauge and a three-digit indicator that follow one
// converter input of the board, polled every 100 ms while connected.
class TForm1 : public QWidget
{
    Q_OBJECT
  public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Components, in the order the window creates them.
    platform::TBevel *Bevel3 = nullptr;
    QLabel *Label1 = nullptr;
    platform::TBevel *Bevel1 = nullptr;
    platform::TBevel *Bevel2 = nullptr;
    platform::TPortList *Puerto = nullptr;
    display::TA3nalogGauge *instrumento1 = nullptr;
    QPushButton *Boton1 = nullptr;
    display::TIAeverLiquidIndicator *lcd = nullptr;
    platform::TVaComm *PuertoCom = nullptr;
    QTimer *Timer1 = nullptr;

    // Connection state: whether a click connects or disconnects, and the outcome of an open.
    std::uint8_t Connected = 0;
    std::uint8_t OpenFailed = 0;

    // The poll-and-reply exchange with the board (RxState, LowByte, HighByte, RxText).
    core::SingleChannelExchange &Exchange() { return *exchange_; }

    // From now on every completed reading is appended to the CSV file at path (a failure is
    // shown once, and the window goes on without recording).
    void RecordTo(const QString &path);

    void Boton1Click();
    void PuertoChange();
    void PuertoComRxChar(int Count);
    void Timer1Timer();

  private:
    void createComponents();
    void disconnectFromBoard();
    void deviceLost(const QString &reason);

    std::unique_ptr<core::SingleChannelExchange> exchange_;
    platform::WindowRecording recording_;
};

} // namespace unimeter
