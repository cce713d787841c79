/*
 * Finds out why a socket has no connection by asking for its peer first and, when there is none,
 * for its pending error, then puts such a code into words. The Windows and POSIX branches take the
 * same steps with their own types and codes.
 */
#include "publish/socket_check.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#endif

namespace platform::mqtt
{

int SocketConnectFailure(qintptr socket, int fallback)
{
    sockaddr_storage peer{};
#ifdef _WIN32
    const SOCKET handle = static_cast<SOCKET>(socket);
    int length = sizeof peer;
    if (getpeername(handle, reinterpret_cast<sockaddr *>(&peer), &length) == 0)
        return 0;
    if (WSAGetLastError() != WSAENOTCONN)
        return 0;
    int error = 0;
    int size = sizeof error;
    getsockopt(handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &size);
    return error != 0 ? error : (fallback != 0 ? fallback : WSAECONNREFUSED);
#else
    const int handle = static_cast<int>(socket);
    socklen_t length = sizeof peer;
    if (getpeername(handle, reinterpret_cast<sockaddr *>(&peer), &length) == 0)
        return 0;
    // Other errors say nothing about the connection attempt, so they are not reported as its
    // failure.
    if (errno != ENOTCONN)
        return 0;
    int error = 0;
    socklen_t size = sizeof error;
    // Reading SO_ERROR also clears it, so a second call on the same socket may get the fallback
    // instead.
    getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &size);
    // With no pending error and a fallback of 0, ECONNREFUSED keeps the failure from looking like
    // success.
    return error != 0 ? error : (fallback != 0 ? fallback : ECONNREFUSED);
#endif
}

const char *SocketErrorText(int error)
{
#ifdef _WIN32
    switch (error) {
    case WSAECONNREFUSED:
        return "Connection refused";
    case WSAENETUNREACH:
        return "Network is unreachable";
    case WSAEHOSTUNREACH:
        return "No route to host";
    case WSAETIMEDOUT:
        return "Connection timed out";
    default:
        return "Connection failed";
    }
#else
    return std::strerror(error);
#endif
}

} // namespace platform::mqtt
