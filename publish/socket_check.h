#pragma once

#include <QtGlobal>

namespace platform::mqtt
{

// Called when a connecting socket turned readable, which a connection under way never does:
// why it has no connection, as an errno value (a WSA code on
// Windows); 0 when it is connected or still connecting. fallback is given when the system
// keeps no reason (a connect that failed at once leaves none behind).
int SocketConnectFailure(qintptr socket, int fallback);

// The system's text for such a value.
const char *SocketErrorText(int error);

} // namespace platform::mqtt
