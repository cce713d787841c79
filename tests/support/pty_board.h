#pragma once

#include "firmware/voltmeter_board/board_protocol.h"
#include "posix_terminal/raw_pseudo_terminal.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// A board on a pseudo-terminal, answered inside the test's own event loop by the firmware's own
// protocol logic: channel bytes 0..3 select the input, 0xFE answers the low byte of the
// selected input's reading, 0xFF its high byte. Every byte the program sends is logged with
// the time it arrived.
class PtyBoard : public QObject
{
    Q_OBJECT
  public:
    struct Received {
        std::uint8_t byte;
        qint64 atNs;
    };

    PtyBoard();
    ~PtyBoard() override;

    QString Path() const { return QString::fromStdString(terminal_.Path()); }
    void SetReading(int input, std::uint16_t reading) { readings_.at(input) = reading; }
    // When off the board takes requests but answers nothing.
    void SetAnswering(bool answering) { answering_ = answering; }
    // Bytes sent to the program unasked.
    void Send(const std::vector<std::uint8_t> &bytes);
    // The device goes away, as when the cable is pulled.
    void Unplug();
    // The terminal hangs up under its users while the board stays, as a USB serial adapter's
    // does when it is pulled: reads come back empty, not failed. False when the system does
    // not let this process do it (it takes CAP_SYS_ADMIN).
    bool HangUp();

    const std::vector<Received> &Log() const { return log_; }
    void ClearLog() { log_.clear(); }

  private:
    void onReadable();

    posix_terminal::RawPseudoTerminal terminal_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::array<std::uint16_t, BoardProtocol::InputCount> readings_{};
    BoardProtocol protocol_;
    bool answering_ = true;
    QElapsedTimer clock_;
    std::vector<Received> log_;
};
