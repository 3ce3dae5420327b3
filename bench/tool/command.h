// Runs the tool as a child process and measures its wall time and peak memory.
#ifndef ORVEL_BENCH_TOOL_COMMAND_H
#define ORVEL_BENCH_TOOL_COMMAND_H

#include <cstddef>
#include <string>
#include <vector>

namespace orvel_tool_bench {

struct CommandRun {
    double seconds = 0.0;
    std::size_t peakBytes = 0;  // the command's maximum resident set size (GNU time)
    int status = -1;            // exit status, or -1 when it did not exit normally
};

// Runs argv[0] with the arguments, standard output and error to /dev/null.
CommandRun runCommand(const std::vector<std::string>& argv);

}  // namespace orvel_tool_bench

#endif  // ORVEL_BENCH_TOOL_COMMAND_H
