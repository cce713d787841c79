/*
 * Steps through the arguments with one index shared by Next() and Value(), so an argument taken as
 * a value is not read again as an option.
 */
#include "posix_terminal/option_reader.h"

namespace posix_terminal
{

OptionReader::OptionReader(std::vector<std::string> arguments_) : arguments(std::move(arguments_))
{
}

std::optional<std::string> OptionReader::Next()
{
    attached.reset();
    if (next >= arguments.size())
        return std::nullopt;
    given = arguments[next++];
    std::string name = given;
    // Only the first equals sign splits: "--link=a=b" gives the name "--link" and the value "a=b".
    if (const auto equals = name.find('='); name.starts_with("--") && equals != name.npos) {
        attached = name.substr(equals + 1);
        name.resize(equals);
    }
    return name;
}

std::optional<std::string> OptionReader::Value()
{
    if (attached) {
        std::optional<std::string> value = std::move(attached);
        // A moved-from optional still counts as holding a value, so it is emptied explicitly.
        attached.reset();
        return value;
    }
    if (next >= arguments.size())
        return std::nullopt;
    return arguments[next++];
}

} // namespace posix_terminal
