#pragma once

namespace posix_terminal
{

// Started with standard input, output or error closed (as some launchers do), the next
// descriptor opened (a terminal) would take its number and be read as commands or written to
// as output: gives each closed one /dev/null first. Throws std::system_error on failure.
void FillClosedStandardStreams();

} // namespace posix_terminal
