#pragma once

#include "analog_gauge.h"
#include "bevel.h"
#include "four_channel_exchange.h"
#include "port_list.h"
#include "vacomm.h"
#include "vrlabel.h"
#include "window_recording.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

namespace quadmeter
{

// The four-channel meter's window: inputs A0 to A3 on four needle gauges, one input polled every
// 50 ms in turn while connected.
class TForm1 : public QWidget
{
    Q_OBJECT
  public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Components, in the order the window creates them.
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
    platform::TPortList *Puerto = nullptr;
    QPushButton *Boton1 = nullptr;
    display::TA3nalogGauge *instrumento4 = nullptr;
    platform::TVaComm *PuertoCom = nullptr;
    QTimer *Timer1 = nullptr;

    std::uint8_t Connected = 0;
    std::uint8_t OpenFailed = 0;

    // The four-channel poll (RxState, Channel, LowByte, HighByte, RxText).
    core::FourChannelExchange &Exchange() { return *exchange_; }
    // The gauge that shows input n (0..3).
    display::TA3nalogGauge *Gauge(int channel) const { return gauges_.at(channel); }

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

    std::array<display::TA3nalogGauge *, 4> gauges_{};
    std::unique_ptr<core::FourChannelExchange> exchange_;
    platform::WindowRecording recording_;
};

} // namespace quadmeter
