/*
 * Runs pdatool, tiffcp and tiffinfo for the tests and collects what they wrote. The plain runs go
 * through RunProgram; only the terminal run forks by itself, since its child needs a
 * pseudo-terminal as its standard streams.
 */
#include "tool_run.h"

#include <cerrno>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "bilevel_tiff.h"
#include "temp_dir.h"

RunResult Pdatool(const std::vector<std::string>& args) { return RunProgram(LUM_BIN_DIR "/pdatool", args); }

RunResult PdatoolOnTerminal(const std::vector<std::string>& args)
{
    std::vector<std::string> words = {LUM_BIN_DIR "/pdatool"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers reach into the strings of words, which must stay unchanged until execv has
    // used them.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    RunResult result;
    int terminal = -1;
    pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) return result;
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    char buffer[4096];
    // Reading to the end comes before waitpid: a child that filled the terminal's buffer would
    // block in its write and never exit.
    for (;;) {
        ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got > 0) result.out.append(buffer, static_cast<size_t>(got));
        else if (got < 0 && errno == EINTR) continue;
        else break; // EIO once the program has gone and the terminal is closed
    }
    close(terminal);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by signal 9 gives 137.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

RunResult Tiffcp(std::vector<std::string> args, const std::string& from, const std::string& to)
{
    args.push_back(from);
    args.push_back(to);
    return RunProgram("tiffcp", args);
}

std::string TagsOf(const std::string& path)
{
    RunResult r = RunProgram("tiffinfo", {path});
    std::string kept;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (line.find("TIFF Directory at offset") == std::string::npos && line.rfind("===", 0) != 0)
            kept += line + "\n";
    return kept;
}
