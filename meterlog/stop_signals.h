#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace meterlog
{

// SIGINT and SIGTERM become a call on the event loop: the run then ends between two handlers,
// never while a line is being written. Restores the default reactions when it goes.
class StopSignals : public QObject
{
  public:
    explicit StopSignals(std::function<void()> onStop);
    ~StopSignals() override;
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

  private:
    std::function<void()> onStop_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace meterlog
