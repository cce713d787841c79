#pragma once

#include <chrono>

// CPU time (user + system) this process has used so far.
std::chrono::microseconds ProcessCpuTime();

// CPU time (user + system) another process has used so far, from /proc; zero when unknown.
std::chrono::microseconds ProcessCpuTime(long long pid);
