/*
 * Takes a process's figures from Linux's /proc, reading the files afresh on each call and keeping
 * nothing between calls. CPU time and the search for descendants both rest on the split stat line,
 * while memory, command line and load each read a file of their own. A file that cannot be opened
 * reads as empty text, which ends as zero or an empty result.
 */
#include "bench/lab_page/process_usage.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <unistd.h>

namespace
{

std::string readAll(const std::string &path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), {});
}

// The fields after the command's name, which may hold blanks and parentheses itself; the
// first (index 0) is field 3, the state.
std::vector<std::string> statFields(pid_t pid)
{
    const std::string text = readAll("/proc/" + std::to_string(pid) + "/stat");
    // Searched from the right: in "7 (a) b) S 1" the first ')' belongs to the name and would shift
    // the fields after it.
    const auto close = text.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos)
        return fields;
    std::istringstream in(text.substr(close + 2));
    for (std::string field; in >> field;)
        fields.push_back(field);
    return fields;
}

} // namespace

double ProcessCpuSeconds(pid_t pid)
{
    const std::vector<std::string> f = statFields(pid);
    if (f.size() < 13)
        return 0;
    // utime and stime are fields 14 and 15.
    const double ticks = std::stod(f[11]) + std::stod(f[12]);
    // The counts are in clock ticks: at 100 a second, 250 user and 50 system ticks give 3.0 s.
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

long ProcessRssKb(pid_t pid)
{
    std::istringstream in(readAll("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

std::vector<pid_t> ProcessDescendants(pid_t pid)
{
    std::multimap<pid_t, pid_t> children;
    if (DIR *proc = ::opendir("/proc")) {
        while (const dirent *entry = ::readdir(proc)) {
            const pid_t child = pid_t(std::atoi(entry->d_name));
            // atoi gives 0 for names such as "self", so only numbered entries go on.
            if (child <= 0)
                continue;
            const std::vector<std::string> f = statFields(child);
            if (f.size() > 1)
                children.emplace(pid_t(std::stoi(f[1])), child); // field 4: the parent
        }
        ::closedir(proc);
    }
    std::vector<pid_t> found;
    // The walk starts from pid, which is not itself in the result; each descendant found is
    // searched in turn.
    std::vector<pid_t> next{pid};
    while (!next.empty()) {
        const pid_t parent = next.back();
        next.pop_back();
        const auto [from, to] = children.equal_range(parent);
        for (auto it = from; it != to; ++it) {
            found.push_back(it->second);
            next.push_back(it->second);
        }
    }
    return found;
}

std::string ProcessCommandLine(pid_t pid)
{
    std::string text = readAll("/proc/" + std::to_string(pid) + "/cmdline");
    for (char &c : text) {
        if (c == '\0')
            c = ' ';
    }
    return text;
}

double LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    double minute = 0;
    file >> minute;
    return minute;
}
