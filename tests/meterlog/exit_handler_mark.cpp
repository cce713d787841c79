// Preloaded into meterlog by a test: a line on standard error when the process's exit handlers
// run, which a program that ends at once (std::_Exit) never lets them do.
#include <unistd.h>

namespace
{

struct ExitHandlerMark {
    ~ExitHandlerMark()
    {
        static const char text[] = "exit handlers ran\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, sizeof text - 1);
    }
};

const ExitHandlerMark mark;

} // namespace
