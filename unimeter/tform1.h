#pragma once

#include "analog_gauge.h"
#include "bevel.h"
#include "liquid_indicator.h"
#include "port_list.h"
#include "single_channel_exchange.h"
#include "vacomm.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>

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

    void Boton1Click();
    void PuertoChange();
    void PuertoComRxChar(int Count);
    void Timer1Timer();
    // The component lost the device while the port was open.
    void PuertoComDeviceLost(const QString &reason);

  private:
    void createComponents();
    void disconnectFromBoard();

    std::unique_ptr<core::SingleChannelExchange> exchange_;
};

// The looks the window gives its gauge and its indicator.
display::GaugeSettings GaugeLook();
display::IndicatorSettings IndicatorLook();

} // namespace unimeter
