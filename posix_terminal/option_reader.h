#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace posix_terminal
{

// Walks a command line of options, taking a value either as "--name=value" or as the next
// argument ("--name value"), so every program of ours accepts both spellings.
class OptionReader
{
  public:
    explicit OptionReader(std::vector<std::string> arguments);

    // The next option's name ("--link", "-h"), or nothing after the last.
    std::optional<std::string> Next();
    // The current option's value: the text after '=', else the next argument (taken). Nothing
    // when there is none.
    std::optional<std::string> Value();
    // The current option came as "--name=value": a mistake for an option without a value.
    bool HasAttachedValue() const { return attached.has_value(); }
    // The current argument as given, for messages.
    const std::string &Given() const { return given; }

  private:
    std::vector<std::string> arguments;
    std::size_t next = 0;
    std::string given;
    std::optional<std::string> attached;
};

} // namespace posix_terminal
