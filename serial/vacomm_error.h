#pragma once

#include <QString>

#include <memory>
#include <stdexcept>
#include <utility>

namespace platform
{

struct OpenFailureFacts;

// The serial component's failures: a port that cannot be opened, a port number changed under an
// open port, a device that refuses to discard its queues. The message is what the user sees.
class EVaCommError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
    explicit EVaCommError(const QString &message) : std::runtime_error(message.toStdString()) {}
    // A port that could not be opened: the message says why in English, the facts let the
    // window say it in its own words.
    EVaCommError(const QString &message, std::shared_ptr<const OpenFailureFacts> openFailure)
        : std::runtime_error(message.toStdString()), openFailure_(std::move(openFailure))
    {
    }

    // What was known when the port could not be opened; null for the other failures.
    const OpenFailureFacts *OpenFailure() const { return openFailure_.get(); }

  private:
    std::shared_ptr<const OpenFailureFacts> openFailure_;
};

// "Error clearing buffers (<code>), <description>" with the description's trailing blanks, line
// breaks and full stops removed, so that the error display's own full stop is the only one.
QString PurgeErrorMessage(int code, const QString &description);

} // namespace platform
