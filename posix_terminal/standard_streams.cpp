#include "posix_terminal/standard_streams.h"

#include "posix_terminal/system_failure.h"

#include <fcntl.h>
#include <unistd.h>

namespace posix_terminal
{

void FillClosedStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1)
            continue;
        // The lowest free number is taken, which is this one.
        if (open("/dev/null", O_RDWR) != fd)
            throw SystemFailure("cannot fill closed standard stream " + std::to_string(fd));
    }
}

} // namespace posix_terminal
