#pragma once

#include <string>

namespace avrsim
{

// A symbolic link to the pseudo-terminal under a fixed name, removed again on destruction
// (only if it still points where we made it point).
class PathLink
{
  public:
    // Replaces an existing symbolic link; refuses to replace anything else. Throws
    // std::runtime_error on failure.
    PathLink(std::string linkPath, std::string target);
    ~PathLink();
    PathLink(const PathLink &) = delete;
    PathLink &operator=(const PathLink &) = delete;

  private:
    std::string linkPath;
    std::string target;
};

} // namespace avrsim
