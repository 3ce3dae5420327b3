#include "command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace orvel_tool_bench {

namespace {

// GNU time runs the command in a fork of its own small process and writes
// its maximum resident set size. The rusage of a child spawned straight from
// this process would not do: a spawned child starts in this process's memory
// until it executes the command, and the kernel keeps that high-water mark.
const char* const kTime = "/usr/bin/time";

std::size_t readPeak(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return 0;
    unsigned long long kib = 0;
    // GNU time writes a "Command exited with non-zero status" line first when there is one.
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long v = 0;
        if (std::sscanf(line, "%llu", &v) == 1) kib = v;
    }
    std::fclose(f);
    return std::size_t(kib) * 1024;
}

}  // namespace

CommandRun runCommand(const std::vector<std::string>& argv) {
    CommandRun run;
    char peakFile[] = "/tmp/orvel-tool-bench-peak-XXXXXX";
    int fd = mkstemp(peakFile);
    if (fd < 0) return run;
    close(fd);
    std::vector<std::string> timed = {kTime, "-f", "%M", "-o", peakFile};
    timed.insert(timed.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    for (const std::string& a : timed) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc == 0 && waitpid(pid, &status, 0) == pid) {
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.peakBytes = readPeak(peakFile);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    unlink(peakFile);
    return run;
}

}  // namespace orvel_tool_bench
