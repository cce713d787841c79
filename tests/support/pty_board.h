#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// A board on a pseudo-terminal, answered inside the test's own event loop: channel bytes 0..3
// select the input, 0xFE answers the low byte of the selected input's reading, 0xFF its high
// byte. Every byte the program sends is logged with the time it arrived.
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

    QString Path() const { return path_; }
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

    int master_ = -1;
    int slave_ = -1;
    QString path_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::array<std::uint16_t, 4> readings_{};
    int selected_ = 0;
    std::uint16_t held_ = 0;
    bool answering_ = true;
    QElapsedTimer clock_;
    std::vector<Received> log_;
};
