#pragma once

#include <cerrno>
#include <string>
#include <system_error>

namespace posix_terminal
{

// The failure of a system call as an exception whose text names what we tried and the
// system's reason: "cannot open /dev/ptmx: No such file or directory".
inline std::system_error SystemFailure(const std::string &what, int error = errno)
{
    return std::system_error(error, std::generic_category(), what);
}

} // namespace posix_terminal
