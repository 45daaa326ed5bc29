// pdatool started by a test that acts on it while it runs: sends it a signal,
// swaps files under it, feeds its standard input, or learns its process id
// before it starts. Its standard output and error are read as it writes them.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"

struct ToolLaunch {
    std::vector<std::string> args;
    std::string input = "/dev/null";    // opened in the new process as its standard input
    bool withoutAnonymousFiles = false; // O_TMPFILE fails as on a file system that lacks it
    bool withoutDescriptorLinks = false; // linkat(AT_EMPTY_PATH) fails as without the privilege
    std::vector<std::string> environment; // NAME=value entries set over the test's own
    std::vector<int> closedDescriptors;   // of 0, 1 and 2: really closed when pdatool starts
    // The most bytes of memory (address space, where no sanitizer needs all
    // of it) and of any one file the program may have; 0 for no limit. A
    // program that grows without end is stopped by it, the machine spared.
    uint64_t sizeLimit = 0;
    // Called with the process id while the new process waits, before pdatool runs.
    std::function<void(pid_t)> beforeStart;
};

class RunningTool {
public:
    explicit RunningTool(const ToolLaunch& launch);
    ~RunningTool(); // kills the program if it still runs
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Waits until the program holds the file open (up to a generous limit).
    bool WaitUntilHolding(const std::string& path) const;
    void Signal(int signal) const;
    // Waits for the end: exit status (128 + signal when killed) and what it wrote.
    RunResult Finish();

private:
    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    std::thread reader_;
    RunResult result_;
    bool finished_ = false;
};

// Starts the program and waits for its end.
RunResult RunTool(const ToolLaunch& launch);
