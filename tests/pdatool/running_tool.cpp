#include "running_tool.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <filesystem>

namespace {

constexpr auto kHoldingLimit = std::chrono::seconds(20);
constexpr auto kPollPause = std::chrono::milliseconds(2);

// The flag bit that asks for an unnamed file (O_TMPFILE without O_DIRECTORY).
constexpr uint32_t kUnnamedFileFlag = O_TMPFILE & ~O_DIRECTORY;

#ifdef SYS_open
constexpr uint32_t kOpenCall = SYS_open;
#else
constexpr uint32_t kOpenCall = UINT32_MAX; // only openat exists
#endif
constexpr uint32_t kNoCall = UINT32_MAX; // a rule left out matches no system call

// The low word of a system call argument, where the filter reads flags.
constexpr uint32_t ArgumentOffset(int index)
{
    return offsetof(seccomp_data, args) + static_cast<uint32_t>(index) * sizeof(uint64_t) +
           (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? sizeof(uint32_t) : 0);
}

// Makes what the launch leaves out fail for this process and what it runs,
// as on a system without it: opens that ask for an unnamed file fail with
// EOPNOTSUPP, as on a file system without them; links of a descriptor
// (AT_EMPTY_PATH) fail with ENOENT, as for a process without the privilege
// they once needed. Called in the child between fork and exec: system calls only.
bool Refuse(const ToolLaunch& launch)
{
    const uint32_t openat = launch.withoutAnonymousFiles ? SYS_openat : kNoCall;
    const uint32_t open = launch.withoutAnonymousFiles ? kOpenCall : kNoCall;
    const uint32_t linkat = launch.withoutDescriptorLinks ? SYS_linkat : kNoCall;
    sock_filter rules[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, openat, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, ArgumentOffset(2)),
        BPF_JUMP(BPF_JMP | BPF_JA, 4, 0, 0), // to the test of an open's flags
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, open, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, ArgumentOffset(1)),
        BPF_JUMP(BPF_JMP | BPF_JA, 1, 0, 0), // to the test of an open's flags
        BPF_JUMP(BPF_JMP | BPF_JA, 4, 0, 0), // not an open: to the test of a link
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, kUnnamedFileFlag),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kUnnamedFileFlag, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, linkat, 0, 4),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, ArgumentOffset(4)),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, AT_EMPTY_PATH),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AT_EMPTY_PATH, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOENT),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof rules / sizeof rules[0]), rules};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Whether this build runs under a sanitizer, which maps far more address
// space than it uses.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

bool Limit(uint64_t bytes)
{
    const rlimit limit{bytes, bytes};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0 && (kSanitized || setrlimit(RLIMIT_AS, &limit) == 0);
}

[[noreturn]] void RunChild(const ToolLaunch& launch, int outFd, int errFd, int execFd, char** argv, char** envp)
{
    int input = open(launch.input.c_str(), O_RDONLY);
    if (input < 0 || dup2(input, STDIN_FILENO) < 0 || dup2(outFd, STDOUT_FILENO) < 0 ||
        dup2(errFd, STDERR_FILENO) < 0)
        _exit(126);
    if ((launch.withoutAnonymousFiles || launch.withoutDescriptorLinks) && !Refuse(launch)) _exit(125);
    if (launch.sizeLimit > 0 && !Limit(launch.sizeLimit)) _exit(125);
    if (launch.beforeStart) raise(SIGSTOP);
    // Only the three standard descriptors go on to the program.
    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd)
        if (fd != execFd) close(fd);
    for (int fd : launch.closedDescriptors) close(fd);
    execve(argv[0], argv, envp);
    _exit(127);
}

} // namespace

RunningTool::RunningTool(const ToolLaunch& launch)
{
    std::vector<std::string> words = {LUM_BIN_DIR "/pdatool"};
    words.insert(words.end(), launch.args.begin(), launch.args.end());
    std::vector<std::string> environment = MergedEnvironment(launch.environment);
    std::vector<char*> argv = Pointers(words);
    std::vector<char*> envp = Pointers(environment);
    int outPipe[2];
    int errPipe[2];
    int execPipe[2]; // its end in the new process closes when pdatool starts
    if (pipe2(outPipe, O_CLOEXEC) != 0) return;
    if (pipe2(errPipe, O_CLOEXEC) != 0 || pipe2(execPipe, O_CLOEXEC) != 0) {
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) RunChild(launch, outPipe[1], errPipe[1], execPipe[1], argv.data(), envp.data());
    for (int fd : {outPipe[1], errPipe[1], execPipe[1]}) close(fd);
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
    if (pid_ > 0 && launch.beforeStart) {
        int status = 0;
        while (waitpid(pid_, &status, WUNTRACED) < 0 && errno == EINTR) {
        }
        launch.beforeStart(pid_);
        kill(pid_, SIGCONT);
    }
    // Until the exec, the new process holds copies of the test's descriptors.
    char ignored;
    while (pid_ > 0 && read(execPipe[0], &ignored, 1) < 0 && errno == EINTR) {
    }
    close(execPipe[0]);
    if (pid_ < 0) return;
    reader_ = std::thread([this] { DrainPipes(outFd_, errFd_, result_); });
}

RunningTool::~RunningTool()
{
    if (pid_ > 0 && !finished_) {
        kill(pid_, SIGKILL);
        Finish();
    }
    if (reader_.joinable()) reader_.join();
    if (outFd_ >= 0) close(outFd_);
    if (errFd_ >= 0) close(errFd_);
}

bool RunningTool::WaitUntilHolding(const std::string& path) const
{
    const std::string folder = "/proc/" + std::to_string(pid_) + "/fd";
    const auto limit = std::chrono::steady_clock::now() + kHoldingLimit;
    while (std::chrono::steady_clock::now() < limit) {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
            if (std::filesystem::read_symlink(entry.path(), ignored) == path) return true;
        std::this_thread::sleep_for(kPollPause);
    }
    return false;
}

void RunningTool::Signal(int signal) const { kill(pid_, signal); }

RunResult RunningTool::Finish()
{
    if (finished_ || pid_ <= 0) return result_;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    finished_ = true;
    if (reader_.joinable()) reader_.join();
    result_.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result_;
}

RunResult RunTool(const ToolLaunch& launch) { return RunningTool(launch).Finish(); }
