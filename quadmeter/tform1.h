#pragma once

#include "core/four_channel_exchange.h"
#include "display/analog_gauge.h"
#include "window/bevel.h"
#include "window/meter_form.h"
#include "quadmeter/vrlabel.h"

#include <QLabel>

#include <array>
#include <memory>

namespace quadmeter
{

// The four-channel meter's window: inputs A0 to A3 on four needle gauges, one input polled every
// 50 ms in turn while connected.
class TForm1 : public platform::TMeterForm
{
    Q_OBJECT
  public:
    explicit TForm1(QWidget *parent = nullptr);

    // Components of its own, in the order the window creates them; Puerto and Boton1 come
    // between instrumento3 and instrumento4, PuertoCom and Timer1 last.
    platform::TBevel *Bevel1 = nullptr;
    platform::TBevel *Bevel2 = nullptr;
    QLabel *Label1 = nullptr;
    TVrLabel *VrLabel4 = nullptr;
    TVrLabel *VrLabel5 = nullptr;
    TVrLabel *VrLabel6 = nullptr;
    platform::TBevel *Bevel3 = nullptr;
    TVrLabel *VrLabel7 = nullptr;
    display::TA3nalogGauge *instrumento1 = nullptr;
    display::TA3nalogGauge *instrumento2 = nullptr;
    display::TA3nalogGauge *instrumento3 = nullptr;
    display::TA3nalogGauge *instrumento4 = nullptr;

    // The four-channel poll (RxState, Channel, LowByte, HighByte, RxText).
    core::FourChannelExchange &Exchange() { return *exchange_; }
    // The gauge that shows input n (0..3).
    display::TA3nalogGauge *Gauge(int channel) const { return gauges_.at(channel); }

    void PuertoComRxChar(int Count) override;
    void Timer1Timer() override;

  private:
    void showConnected() override;
    void disconnectFromBoard() override;

    std::array<display::TA3nalogGauge *, 4> gauges_{};
    std::unique_ptr<core::FourChannelExchange> exchange_;
};

// The look the window gives the gauge of input 0..3: caption "A0" to "A3" and its arc colour.
display::GaugeSettings GaugeLook(int channel);

} // namespace quadmeter
