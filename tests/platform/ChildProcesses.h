#pragma once

#include <cstdio>
#include <fstream>
#include <string>

#include <dirent.h>
#include <unistd.h>

namespace pendrel::test
{
/** Processes whose parent is this process: all of them, or only the exited ones nobody reaped. */
inline int childProcesses (bool zombiesOnly)
{
    int children = 0;
    DIR* proc = ::opendir ("/proc");

    while (const dirent* e = ::readdir (proc))
    {
        std::ifstream stat (std::string ("/proc/") + e->d_name + "/stat");
        std::string line;

        if (!std::getline (stat, line))
            continue;

        // pid (comm) state ppid ...: the command may hold spaces or brackets.
        const auto close = line.rfind (')');
        char state = 0;
        int parent = 0;

        if (close != std::string::npos && std::sscanf (line.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
            parent == ::getpid() && (!zombiesOnly || state == 'Z'))
            ++children;
    }

    ::closedir (proc);
    return children;
}
} // namespace pendrel::test
