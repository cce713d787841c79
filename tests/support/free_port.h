#pragma once

#include <QtGlobal>

// A TCP port on 127.0.0.1 that the system just gave out and took back: free unless another
// program grabs it at once. 0 when the system gave none.
quint16 FreeLoopbackPort();
