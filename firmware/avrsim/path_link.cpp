/*
 * Creates a symbolic link on construction and, on destruction, rereads it before unlinking, so a
 * link since redirected elsewhere survives.
 */
#include "path_link.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace avrsim
{

namespace
{

bool PointsTo(const std::string &linkPath, const std::string &target)
{
    char buffer[4096];
    const ssize_t length = readlink(linkPath.c_str(), buffer, sizeof buffer);
    // readlink adds no terminating null, so length bounds the string; -1, as for a missing link,
    // counts as no match.
    return length >= 0 && std::string(buffer, static_cast<std::size_t>(length)) == target;
}

} // namespace

PathLink::PathLink(std::string linkPath_, std::string target_)
    : linkPath(std::move(linkPath_)), target(std::move(target_))
{
    struct stat existing {
    };
    // lstat examines the link itself, not its target, so a dangling link is found and replaced
    // too.
    if (lstat(linkPath.c_str(), &existing) == 0) {
        if (!S_ISLNK(existing.st_mode))
            throw std::runtime_error(linkPath + " exists and is not a symbolic link");
        unlink(linkPath.c_str());
    }
    if (symlink(target.c_str(), linkPath.c_str()) != 0)
        throw std::runtime_error("cannot make link " + linkPath + ": " + std::strerror(errno));
}

PathLink::~PathLink()
{
    if (PointsTo(linkPath, target))
        unlink(linkPath.c_str());
}

} // namespace avrsim
