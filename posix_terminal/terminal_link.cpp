/*
 * Makes a symbolic link on construction, replacing an older link of that name, and removes it on
 * destruction if its target is unchanged.
 */
#include "posix_terminal/terminal_link.h"

#include "posix_terminal/system_failure.h"

#include <sys/stat.h>
#include <unistd.h>

namespace posix_terminal
{

namespace
{

bool PointsTo(const std::string &linkPath, const std::string &target)
{
    char buffer[4096];
    // readlink() adds no terminating zero, so the returned length bounds the string. The
    // comparison is of text: another spelling of the same terminal does not match.
    const ssize_t length = readlink(linkPath.c_str(), buffer, sizeof buffer);
    return length >= 0 && std::string(buffer, static_cast<std::size_t>(length)) == target;
}

} // namespace

TerminalLink::TerminalLink(std::string linkPath_, std::string target_)
    : linkPath(std::move(linkPath_)), target(std::move(target_))
{
    if (linkPath.empty())
        throw SystemFailure("cannot make a link without a name", ENOENT);
    struct stat existing {
    };
    // lstat() looks at the link itself; stat() would follow it and report a dangling link as
    // absent, and symlink() would then fail.
    if (lstat(linkPath.c_str(), &existing) == 0) {
        if (!S_ISLNK(existing.st_mode))
            throw SystemFailure("cannot make link " + linkPath + ": not a symbolic link", EEXIST);
        if (unlink(linkPath.c_str()) != 0)
            throw SystemFailure("cannot replace link " + linkPath);
    } else if (errno != ENOENT) {
        throw SystemFailure("cannot make link " + linkPath);
    }
    if (symlink(target.c_str(), linkPath.c_str()) != 0)
        throw SystemFailure("cannot make link " + linkPath);
}

TerminalLink::~TerminalLink()
{
    if (PointsTo(linkPath, target))
        unlink(linkPath.c_str());
}

} // namespace posix_terminal
