#pragma once

#include <QString>

#include <stdexcept>

namespace platform
{

// The serial component's failures: a port that cannot be opened, a port number changed under an
// open port, a device that refuses to discard its queues. The message is what the user sees.
class EVaCommError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
    explicit EVaCommError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// "Error clearing buffers (<code>), <description>" with the description's trailing blanks, line
// breaks and full stops removed, so that the error display's own full stop is the only one.
QString PurgeErrorMessage(int code, const QString &description);

} // namespace platform
