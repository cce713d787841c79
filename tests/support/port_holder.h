#pragma once

#include <QSerialPort>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

// Another program holding a serial device the meter uses.
// Prober: opens the device without any lock and, on a thread of its own so that it races the
// meter for every byte as another process would, reads whatever comes and writes "AT\r" every
// 250 ms: what a modem manager does to every fresh USB serial device on many desktops.
// Exclusive: opens it the way a serial terminal does, lock file and exclusive mode included.
class PortHolder
{
  public:
    enum class Kind { Prober, Exclusive };
    static constexpr std::chrono::milliseconds ProbeInterval{250};

    PortHolder(const QString &path, Kind kind);
    ~PortHolder();
    PortHolder(const PortHolder &) = delete;
    PortHolder &operator=(const PortHolder &) = delete;

    bool Holding() const { return fd_ >= 0 || exclusive_.isOpen(); }
    QString Error() const { return error_; }
    // Bytes taken from the device so far, and probes written.
    long long BytesStolen() const { return stolen_; }
    int Probes() const { return probes_; }
    void Release();

  private:
    void probe();

    int fd_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::thread prober_;
    QSerialPort exclusive_;
    QString error_;
    std::atomic<long long> stolen_ = 0;
    std::atomic<int> probes_ = 0;
};
