#pragma once

#include "core/single_channel_exchange.h"
#include "display/analog_gauge.h"
#include "display/liquid_indicator.h"
#include "window/bevel.h"
#include "window/meter_form.h"

#include <QLabel>

#include <memory>

namespace unimeter
{

// The one-channel meter's window: a needle gauge and a three-digit indicator that follow one
// converter input of the board, polled every 100 ms while connected.
class TForm1 : public platform::TMeterForm
{
    Q_OBJECT
  public:
    explicit TForm1(QWidget *parent = nullptr);

    // Components of its own, in the order the window creates them; Puerto comes between Bevel2
    // and instrumento1, Boton1 after it, PuertoCom and Timer1 last.
    platform::TBevel *Bevel3 = nullptr;
    QLabel *Label1 = nullptr;
    platform::TBevel *Bevel1 = nullptr;
    platform::TBevel *Bevel2 = nullptr;
    display::TA3nalogGauge *instrumento1 = nullptr;
    display::TIAeverLiquidIndicator *lcd = nullptr;

    // The poll-and-reply exchange with the board (RxState, LowByte, HighByte, RxText).
    core::SingleChannelExchange &Exchange() { return *exchange_; }

    void PuertoComRxChar(int Count) override;
    void Timer1Timer() override;

  private:
    void showConnected() override;
    void disconnectFromBoard() override;

    std::unique_ptr<core::SingleChannelExchange> exchange_;
};

// The looks the window gives its gauge and its indicator.
display::GaugeSettings GaugeLook();
display::IndicatorSettings IndicatorLook();

} // namespace unimeter
