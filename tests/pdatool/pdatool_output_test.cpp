// How pdatool lays its outputs down: through a file it made for the purpose
// and never opens again by name, whole or not at all; over what kind of
// destination (a regular file, a link, a FIFO, a device, standard output);
// under signals, a second user who swaps names in a shared folder, names
// taken in advance, and a disk whose last write fails. Each case runs with
// unnamed files (O_TMPFILE), linked by descriptor or through /proc, and as on
// a file system without them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "bilevel_tiff.h"
#include "running_tool.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace {

constexpr int kOk = 0;
constexpr int kFileFailed = 1;
constexpr int kFifoPatienceMs = 20000;

bool Mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> SortedEntries(const std::string& folder)
{
    std::vector<std::string> names = FolderEntries(folder);
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::string& path)
{
    struct stat s {};
    return lstat(path.c_str(), &s) == 0 ? s.st_mode : 0;
}

// Arguments with {NAME} replaced by the path of NAME in the folder.
std::vector<std::string> In(const TempDir& dir, std::vector<std::string> args)
{
    for (std::string& a : args) {
        size_t open = a.find('{');
        size_t close = a.find('}');
        if (open != std::string::npos && close != std::string::npos)
            a = a.substr(0, open) + dir.File(a.substr(open + 1, close - open - 1)) + a.substr(close + 1);
    }
    return args;
}

// Writes the bytes into a FIFO once a reader has it open; reads a FIFO to its end.
class FifoPeer {
public:
    static FifoPeer Feeding(const std::string& path, std::string bytes)
    {
        FifoPeer peer;
        peer.thread_ = std::thread([path, bytes = std::move(bytes)] {
            int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) return;
            for (size_t done = 0; done < bytes.size();) {
                ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            close(fd);
        });
        return peer;
    }
    // Opens the FIFO at once, so that a writer never waits for it, and reads
    // what writers write until the last one closes it (or nothing comes for
    // a long time).
    static FifoPeer Draining(const std::string& path, std::string& sink)
    {
        FifoPeer peer;
        int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return peer;
        peer.thread_ = std::thread([fd, &sink] {
            char buffer[4096];
            pollfd ready{fd, POLLIN, 0};
            while (poll(&ready, 1, kFifoPatienceMs) > 0) {
                ssize_t n = read(fd, buffer, sizeof buffer);
                if (n == 0) break;
                if (n > 0) sink.append(buffer, static_cast<size_t>(n));
            }
            close(fd);
        });
        return peer;
    }
    FifoPeer(FifoPeer&&) = default;
    ~FifoPeer()
    {
        if (thread_.joinable()) thread_.join();
    }

private:
    FifoPeer() = default;
    std::thread thread_;
};

ToolLaunch Launch(std::vector<std::string> args)
{
    ToolLaunch launch;
    launch.args = std::move(args);
    return launch;
}

// The ways of making outputs, by name for the cases' names: an unnamed file
// linked by its descriptor or, without the privilege for that, through
// /proc; a hidden named file.
struct Way {
    const char* name;
    bool withoutAnonymousFiles;
    bool withoutDescriptorLinks;

    void Apply(ToolLaunch& launch) const
    {
        launch.withoutAnonymousFiles = withoutAnonymousFiles;
        launch.withoutDescriptorLinks = withoutDescriptorLinks;
    }
};
constexpr Way kWays[] = {
    {"unnamed", false, false}, {"unnamed_linked_by_proc", false, true}, {"hidden_name", true, false}};

void PrintTo(const Way& w, std::ostream* os) { *os << w.name; }

// A folder with a page as TIFF and PDA and what each writing command makes of
// it, written to an ordinary new file: what every other destination must get.
class Outputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SOURCE_DATE_EPOCH", "1", 1); // a PDF made twice is the same bytes
        WriteSourceTiff(dir_.File("page.tif"), SourcePage{});
        for (const auto& args : {std::vector<std::string>{"from-tiff", "{page.tif}", "-o", "{page.pda}"},
                                 {"to-tiff", "{page.pda}", "-o", "{page-again.tif}"},
                                 {"render", "{page.pda}", "-o", "{page.png}"},
                                 {"to-pdf", "{page.pda}", "-o", "{page.pdf}"}})
            ASSERT_EQ(Pdatool(In(dir_, args)).exitStatus, kOk);
    }

    // The output of the command as written to an ordinary file.
    std::string Expected(const std::string& command) const
    {
        if (command == "from-tiff") return ReadFile(dir_.File("page.pda"));
        if (command == "to-tiff") return ReadFile(dir_.File("page-again.tif"));
        return ReadFile(dir_.File("page.png"));
    }

    // The command's arguments writing to the output, forced or not.
    std::vector<std::string> Writing(const std::string& command, const std::string& output, bool force = false) const
    {
        std::vector<std::string> args = {command, dir_.File(command == "from-tiff" ? "page.tif" : "page.pda"), "-o",
                                         output};
        if (force) args.push_back("--force");
        return args;
    }

    TempDir dir_;
};

const char* const kWritingCommands[] = {"from-tiff", "to-tiff", "render"};

// -o - writes to standard output, a pipe here (to-tiff builds its TIFF in
// memory for that), and makes no file named "-".
TEST_F(Outputs, DashIsStandardOutput)
{
    for (const char* command : kWritingCommands) {
        SCOPED_TRACE(command);
        RunResult r = RunTool(Launch(Writing(command, "-")));
        EXPECT_EQ(r.exitStatus, kOk) << r.err;
        EXPECT_TRUE(r.out == Expected(command)) << r.out.size() << " bytes";
        EXPECT_FALSE(FileExists("-"));
    }
}

// - as the input reads standard input, a pipe here: a PDA document or a TIFF.
TEST_F(Outputs, DashIsStandardInput)
{
    const std::string fifo = dir_.File("in.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* source;
        std::vector<std::string> args;
        const char* output; // compared with the same output made from a file; "" for standard output
        const char* expectedOut;
    };
    const Case cases[] = {
        {"page.pda", {"info", "-"}, "", "  size         301 x 97 pixels\n"},
        {"page.pda", {"check", "-"}, "", "-: ok\n"},
        {"page.pda", {"render", "-", "-o", "{out.png}"}, "page.png", ""},
        {"page.pda", {"to-tiff", "-", "-o", "{out.tif}"}, "page-again.tif", ""},
        {"page.tif", {"from-tiff", "-", "-o", "{out.pda}"}, "page.pda", ""},
        // A PDF reads each page twice, its attributes first and its bytes later.
        {"page.pda", {"to-pdf", "-", "-o", "{again/page.pdf}"}, "page.pdf", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        FifoPeer feeder = FifoPeer::Feeding(fifo, ReadFile(dir_.File(c.source)));
        ToolLaunch launch = Launch(In(dir_, c.args));
        launch.input = fifo;
        RunResult r = RunTool(launch);
        EXPECT_EQ(r.exitStatus, kOk) << r.err;
        EXPECT_TRUE(Mentions(r.out, c.expectedOut)) << r.out;
        if (*c.output) {
            EXPECT_TRUE(ReadFile(In(dir_, c.args).back()) == ReadFile(dir_.File(c.output)));
        }
    }
}

// What --force (or its absence) does to each kind of destination.
struct DestinationCase {
    const char* name;
    const char* command;
    bool force;
    // Makes the destination "out" in the folder; false when the system does
    // not allow it here (the case is skipped).
    bool (*make)(const TempDir& dir);
    int exitStatus;
    const char* message; // part of standard error, or ""
};

bool MakeFile0600(const TempDir& dir)
{
    WriteFile(dir.File("out"), "old");
    return chmod(dir.File("out").c_str(), 0600) == 0;
}

bool MakeFile0751(const TempDir& dir)
{
    WriteFile(dir.File("out"), "old");
    return chmod(dir.File("out").c_str(), 0751) == 0;
}

bool MakeLinkToFile(const TempDir& dir)
{
    WriteFile(dir.File("target"), "old");
    return chmod(dir.File("target").c_str(), 0604) == 0 && symlink("target", dir.File("out").c_str()) == 0;
}

bool MakeFifo(const TempDir& dir) { return mkfifo(dir.File("out").c_str(), 0600) == 0; }

bool MakeNullDevice(const TempDir& dir) { return mknod(dir.File("out").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }

bool MakeFolder(const TempDir& dir) { return mkdir(dir.File("out").c_str(), 0700) == 0; }

bool MakeDanglingLink(const TempDir& dir) { return symlink("nowhere", dir.File("out").c_str()) == 0; }

void PrintTo(const DestinationCase& c, std::ostream* os) { *os << c.name; }

class Destinations : public Outputs, public ::testing::WithParamInterface<DestinationCase> {};

TEST_P(Destinations, ReplacedWrittenInPlaceOrKept)
{
    const DestinationCase& c = GetParam();
    // Sources that everybody may read, so that nothing narrows the kept mode
    // (they were made private by their private folder).
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    for (const char* source : {"page.tif", "page.pda"}) ASSERT_EQ(chmod(dir_.File(source).c_str(), 0644), 0);
    if (!c.make(dir_)) GTEST_SKIP() << "cannot make the destination here: " << std::strerror(errno);
    const std::string out = dir_.File("out");
    const mode_t before = ModeOf(out);
    std::string throughFifo;
    {
        std::optional<FifoPeer> reader;
        if (S_ISFIFO(before)) reader.emplace(FifoPeer::Draining(out, throughFifo));
        RunResult r = RunTool(Launch(Writing(c.command, out, c.force)));
        EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
        EXPECT_TRUE(Mentions(r.err, c.message)) << r.err;
    }
    EXPECT_EQ(ModeOf(out), before) << "the destination changed its kind or its mode";
    const bool written = c.exitStatus == kOk;
    if (S_ISREG(before)) {
        EXPECT_EQ(ReadFile(out) == Expected(c.command), written);
    }
    if (S_ISLNK(before) && FileExists(out)) {
        EXPECT_EQ(ModeOf(dir_.File("target")), S_IFREG | 0604);
        EXPECT_EQ(ReadFile(dir_.File("target")) == Expected(c.command), written);
    }
    if (S_ISFIFO(before)) {
        EXPECT_TRUE(throughFifo == Expected(c.command)) << throughFifo.size() << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Force, Destinations,
    ::testing::Values(
        DestinationCase{"file_0600_kept_without_force", "from-tiff", false, MakeFile0600, kFileFailed,
                        "out: exists; --force replaces it (ERR_CREATE_FAILED)\n"},
        DestinationCase{"file_0600_replaced_keeps_its_mode", "from-tiff", true, MakeFile0600, kOk, ""},
        DestinationCase{"file_0751_replaced_keeps_its_mode", "render", true, MakeFile0751, kOk, ""},
        DestinationCase{"link_kept_file_it_names_replaced", "to-tiff", true, MakeLinkToFile, kOk, ""},
        DestinationCase{"link_kept_without_force", "to-tiff", false, MakeLinkToFile, kFileFailed, "exists"},
        DestinationCase{"fifo_written_in_place", "to-tiff", true, MakeFifo, kOk, ""},
        DestinationCase{"fifo_written_in_place_without_force", "from-tiff", false, MakeFifo, kOk, ""},
        DestinationCase{"device_written_in_place", "render", true, MakeNullDevice, kOk, ""},
        DestinationCase{"folder_kept", "to-tiff", true, MakeFolder, kFileFailed, "out: is a folder"},
        DestinationCase{"dangling_link_kept", "from-tiff", true, MakeDanglingLink, kFileFailed,
                        "out: is a symbolic link to nothing"}),
    [](const ::testing::TestParamInfo<DestinationCase>& c) { return std::string(c.param.name); });

// A symbolic link to standard output, as /dev/stdout is, stays a link and the
// bytes reach standard output.
TEST_F(Outputs, LinkToStandardOutput)
{
    const std::string out = dir_.File("stdout");
    ASSERT_EQ(symlink("/proc/self/fd/1", out.c_str()), 0);
    RunResult r = RunTool(Launch(Writing("to-tiff", out, true)));
    EXPECT_EQ(r.exitStatus, kOk) << r.err;
    EXPECT_TRUE(S_ISLNK(ModeOf(out)));
    EXPECT_TRUE(r.out == Expected("to-tiff")) << r.out.size() << " bytes";
}

// A run stopped by a signal while its output is in progress leaves the
// folder as it found it, and says so by its exit status. The run waits on
// an input FIFO that the test holds open, so it stops at a known point.
struct InterruptCase {
    const char* command;
    int signal;
    int exitStatus;
    Way way;
};

void PrintTo(const InterruptCase& c, std::ostream* os)
{
    *os << c.command << " " << sigabbrev_np(c.signal) << " " << c.way.name;
}

std::string InterruptName(const ::testing::TestParamInfo<InterruptCase>& c)
{
    std::string command = c.param.command;
    std::replace(command.begin(), command.end(), '-', '_');
    return command + "_" + sigabbrev_np(c.param.signal) + "_" + c.param.way.name;
}

class Interrupted : public Outputs, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(Interrupted, LeavesNothing)
{
    const InterruptCase& c = GetParam();
    const std::string fifo = dir_.File("slow.pda");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int held = open(fifo.c_str(), O_RDWR | O_CLOEXEC); // a writer that never writes
    ASSERT_GE(held, 0);
    WriteFile(dir_.File("replaced.png"), "old"); // render replaces it
    const std::vector<std::string> before = SortedEntries(dir_.path());
    ToolLaunch launch;
    c.way.Apply(launch);
    launch.args = std::string(c.command) == "to-tiff"
                      ? In(dir_, {"to-tiff", "{page.pda}", "{slow.pda}", "-o", "{new.tif}"})
                      : In(dir_, {"render", "-f", "{slow.pda}", "-o", "{replaced.png}"});
    RunningTool tool(launch);
    ASSERT_TRUE(tool.WaitUntilHolding(fifo));
    if (c.way.withoutAnonymousFiles) {
        EXPECT_NE(SortedEntries(dir_.path()), before) << "no output in progress";
    }
    tool.Signal(c.signal);
    RunResult r = tool.Finish();
    close(held);
    EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
    EXPECT_EQ(SortedEntries(dir_.path()), before);
    EXPECT_EQ(ReadFile(dir_.File("replaced.png")), "old");
}

std::vector<InterruptCase> InterruptCases()
{
    std::vector<InterruptCase> cases;
    for (const char* command : {"to-tiff", "render"})
        for (const Way& way : kWays) {
            cases.push_back({command, SIGINT, 128 + SIGINT, way});
            cases.push_back({command, SIGTERM, 128 + SIGTERM, way});
        }
    // Only an unnamed file is gone with the process however it ends.
    for (const char* command : {"to-tiff", "render"}) cases.push_back({command, SIGKILL, 128 + SIGKILL, kWays[0]});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, ::testing::ValuesIn(InterruptCases()), InterruptName);

std::string WayName(const ::testing::TestParamInfo<Way>& w) { return w.param.name; }

class Shared : public Outputs, public ::testing::WithParamInterface<Way> {};

// In a folder that everyone may write and that has no sticky bit, another
// user swaps every name in it for a link to a file of theirs while the output
// is in progress. The victim stays as it was; the output is a whole TIFF or
// the run fails and says so.
TEST_P(Shared, SwappedNamesReachNoOtherFile)
{
    passwd* nobody = getpwnam("nobody");
    if (getuid() != 0 || !nobody || access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root, the user nobody and setpriv";
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    const std::string shared = dir_.File("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    const std::string victim = dir_.File("victim");
    WriteFile(victim, "victim");
    const std::string fifo = dir_.File("slow.pda");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (bool force : {false, true}) {
        SCOPED_TRACE(force ? "replacing" : "new");
        if (force) WriteFile(shared + "/out.tif", "old");
        ToolLaunch launch = Launch(In(dir_, {"to-tiff", "{page.pda}", "{slow.pda}", "-o", "{shared/out.tif}"}));
        if (force) launch.args.push_back("-f");
        GetParam().Apply(launch);
        int held = open(fifo.c_str(), O_RDWR | O_CLOEXEC); // its input comes once the swap is done
        ASSERT_GE(held, 0);
        RunningTool tool(launch);
        if (!tool.WaitUntilHolding(fifo)) {
            close(held);
            FAIL() << "pdatool never opened its input: " << tool.Finish().err;
        }
        RunResult swap = RunProgram(
            "setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "/bin/sh", "-c",
                        "cd \"$1\" && for f in .[!.]* *; do [ -e \"$f\" ] || [ -L \"$f\" ] || continue; "
                        "rm -f -- \"$f\" && ln -s \"$2\" \"$f\" || exit 1; done",
                        "swap", shared, victim});
        EXPECT_EQ(swap.exitStatus, 0) << swap.err;
        const std::string input = ReadFile(dir_.File("page.pda"));
        EXPECT_EQ(write(held, input.data(), input.size()), static_cast<ssize_t>(input.size()));
        close(held);
        RunResult r = tool.Finish();
        EXPECT_EQ(ReadFile(victim), "victim");
        if (r.exitStatus == kOk) {
            EXPECT_TRUE(S_ISREG(ModeOf(shared + "/out.tif")));
            EXPECT_EQ(DirectoryCount(shared + "/out.tif"), 2);
        } else {
            EXPECT_TRUE(Mentions(r.err, "out.tif: ")) << r.err;
        }
        for (const std::string& name : FolderEntries(shared)) unlink((shared + "/" + name).c_str());
    }
}

// Names another user could guess from the process id, all taken before the
// run starts, keep no output from being made.
TEST_P(Shared, GuessedNamesTakenInAdvance)
{
    ToolLaunch launch = Launch(Writing("to-tiff", dir_.File("out.tif")));
    GetParam().Apply(launch);
    launch.beforeStart = [&](pid_t pid) {
        for (int n = 0; n < 100; ++n)
            WriteFile(dir_.File(".out.tif." + std::to_string(pid) + "." + std::to_string(n) + ".tmp"), "");
    };
    RunResult r = RunTool(launch);
    EXPECT_EQ(r.exitStatus, kOk) << r.err;
    EXPECT_TRUE(ReadFile(dir_.File("out.tif")) == Expected("to-tiff"));
}

INSTANTIATE_TEST_SUITE_P(Ways, Shared, ::testing::ValuesIn(kWays), WayName);

// A failure of the last steps, flushing the file to the disk or closing it,
// fails the run and leaves no output; a file it would have replaced stays.
struct SyncCase {
    const char* call;
    const char* command;
    Way way;
};

void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.call << " " << c.command << " " << c.way.name; }

std::string SyncName(const ::testing::TestParamInfo<SyncCase>& c)
{
    std::string command = c.param.command;
    std::replace(command.begin(), command.end(), '-', '_');
    return std::string(c.param.call) + "_" + command + "_" + c.param.way.name;
}

class LastStepFails : public Outputs, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(LastStepFails, NoOutputLeft)
{
    const SyncCase& c = GetParam();
    const std::string folder = dir_.File("outputs");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    WriteFile(folder + "/kept", "old");
    for (bool force : {false, true}) {
        SCOPED_TRACE(force ? "replacing" : "new");
        const std::string out = folder + (force ? "/kept" : "/new");
        ToolLaunch launch = Launch(Writing(c.command, out, force));
        c.way.Apply(launch);
        launch.environment = {"LD_PRELOAD=" LUM_LIB_DIR "/libfailing_sync.so", "FAILING_SYNC_FOLDER=" + folder,
                              std::string("FAILING_SYNC_CALL=") + c.call,
                              std::string("ASAN_OPTIONS=verify_asan_link_order=0:") +
                                  (getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "")};
        RunResult r = RunTool(launch);
        EXPECT_EQ(r.exitStatus, kFileFailed) << r.err;
        EXPECT_TRUE(Mentions(r.err, out + ": ")) << r.err;
        EXPECT_TRUE(Mentions(r.err, "Input/output error")) << r.err;
        EXPECT_EQ(SortedEntries(folder), std::vector<std::string>{"kept"});
        EXPECT_EQ(ReadFile(folder + "/kept"), "old");
    }
}

std::vector<SyncCase> SyncCases()
{
    std::vector<SyncCase> cases;
    for (const char* call : {"fsync", "close"})
        for (const char* command : kWritingCommands)
            for (const Way& way : kWays) cases.push_back({call, command, way});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Faults, LastStepFails, ::testing::ValuesIn(SyncCases()), SyncName);

// A disk that fills up while the output is written: the run fails, naming
// the output, and leaves nothing on it. Needs a small tmpfs (root).
TEST_F(Outputs, FullDiskLeavesNothing)
{
    const std::string disk = dir_.File("disk");
    ASSERT_EQ(mkdir(disk.c_str(), 0700), 0);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=8k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    struct Unmount {
        const std::string& path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk};
    SourcePage big;
    big.width = 2000;
    big.length = 400;
    WriteSourceTiff(dir_.File("big.tif"), big);
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        ToolLaunch launch = Launch(In(dir_, {"from-tiff", "{big.tif}", "-o", "{disk/big.pda}"}));
        way.Apply(launch);
        RunResult r = RunTool(launch);
        EXPECT_EQ(r.exitStatus, kFileFailed) << r.err;
        EXPECT_TRUE(Mentions(r.err, "big")) << r.err;
        EXPECT_TRUE(SortedEntries(disk).empty());
    }
}

} // namespace
