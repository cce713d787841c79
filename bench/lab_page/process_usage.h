#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// What /proc says of a process: the CPU it has used (user and system, seconds), its resident
// memory, its children's children, and its command line. Zero or empty once it is gone.
double ProcessCpuSeconds(pid_t pid);
long ProcessRssKb(pid_t pid);
std::vector<pid_t> ProcessDescendants(pid_t pid);
std::string ProcessCommandLine(pid_t pid);
// The machine's load average over the last minute: how busy it was beside what is measured.
double LoadAverage();
