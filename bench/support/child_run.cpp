/*
 * Starts a program as a child with fork and execv, gathers its standard output from a pipe until
 * end of file, then reaps it with wait4, which also gives the peak resident size.
 */
#include "bench/support/child_run.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

ChildResult RunChild(const char *self, std::vector<std::string> args)
{
    int pipeFd[2];
    if (pipe(pipeFd) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFd[1], STDOUT_FILENO);
        close(pipeFd[0]);
        std::vector<char *> argv{const_cast<char *>(self)};
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(self, argv.data());
        _exit(127);
    }
    // The parent's own write end has to go first, or read() would never reach end of file.
    close(pipeFd[1]);
    ChildResult result;
    char buffer[256];
    ssize_t n;
    while ((n = read(pipeFd[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, std::size_t(n));
    close(pipeFd[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.maxRssKb = usage.ru_maxrss;
    return result;
}
