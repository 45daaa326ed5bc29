// The outputs a batch plans (named after their sources, in a tree mirrored
// under -O): two inputs of one name, names and folders planted by another
// user in a shared output folder, private sources, what an output was made
// from when a run resumes, two runs at once, FIFOs that nobody reads, a FUSE
// mount without unnamed files, and paths longer than the driver takes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bilevel_tiff.h"
#include "running_tool.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kOk = 0;
constexpr int kFileFailed = 1;
constexpr uid_t kNobody = 65534;

bool Mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct stat StatOf(const std::string& path)
{
    struct stat s {};
    lstat(path.c_str(), &s);
    return s;
}

// A shell script run as the second user (nobody), with the arguments as $1, $2, ...
RunResult AsNobody(const std::string& script, const std::vector<std::string>& args = {})
{
    std::vector<std::string> words = {"--reuid=65534", "--regid=65534", "--clear-groups", "/bin/sh", "-c", script, "sh"};
    words.insert(words.end(), args.begin(), args.end());
    return RunProgram("setpriv", words);
}

bool CanActAsNobody() { return getuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0; }

std::vector<std::string> FilesUnder(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code ignored;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder, ignored))
        files.push_back(fs::relative(e.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

class PlannedOutputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0); // the second user may pass through
        WriteSourceTiff(File("page.tif"), SourcePage{});
        ASSERT_EQ(Pdatool({"from-tiff", File("page.tif"), "-o", File("page.pda")}).exitStatus, kOk);
    }

    std::string File(const std::string& name) const { return dir_.File(name); }

    // A copy of the PDA page at the name, its folders made.
    void Page(const std::string& name) const
    {
        fs::create_directories(fs::path(File(name)).parent_path());
        fs::copy_file(File("page.pda"), File(name), fs::copy_options::overwrite_existing);
    }

    TempDir dir_;
};

// Two inputs that map to one output make neither, and say so naming both,
// whatever the number of jobs at once.
TEST_F(PlannedOutputs, TwoInputsOfOneOutputAreAFailureNamingBoth)
{
    Page("in/a.pda");
    Page("in/a.PDA");
    Page("d1/box/p.pda");
    Page("d2/box/p.pda");
    fs::create_directories(File("tiffs"));
    WriteSourceTiff(File("tiffs/a.tif"), SourcePage{});
    WriteSourceTiff(File("tiffs/a.tiff"), SourcePage{});
    // A TIFF of two pages, whose first page's output is another TIFF's.
    fs::create_directories(File("pages"));
    ASSERT_EQ(RunProgram("tiffcp", {File("page.tif"), File("page.tif"), File("pages/a.tif")}).exitStatus, 0);
    WriteSourceTiff(File("pages/a-1.tif"), SourcePage{});
    struct Case {
        std::vector<std::string> args;
        std::string first, second, output;
    };
    const Case cases[] = {
        {{"render", "-r", File("in"), "-O", File("out")}, File("in/a.PDA"), File("in/a.pda"), File("out/in/a.png")},
        {{"from-tiff", "-r", File("tiffs"), "-O", File("out")}, File("tiffs/a.tif"), File("tiffs/a.tiff"),
         File("out/tiffs/a.pda")},
        {{"to-pdf", "-r", File("d1/box"), File("d2/box"), "-O", File("out")}, File("d1/box"), File("d2/box"),
         File("out/box.pdf")},
        {{"render", File("d1/box/p.pda"), File("d2/box/p.pda"), "-O", File("out")}, File("d1/box/p.pda"),
         File("d2/box/p.pda"), File("out/p.png")},
        {{"from-tiff", File("pages/a.tif"), File("pages/a-1.tif"), "-O", File("out")}, File("pages/a.tif"),
         File("pages/a-1.tif"), File("out/a-1.pda")},
        {{"from-tiff", "-r", File("pages"), "-O", File("out")}, File("pages/a-1.tif"), File("pages/a.tif"),
         File("out/pages/a-1.pda")},
    };
    for (const Case& c : cases)
        for (const char* jobs : {"1", "2"}) {
            SCOPED_TRACE(c.args[0] + " -j " + jobs);
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"-j", jobs});
            RunResult r = Pdatool(args);
            EXPECT_EQ(r.exitStatus, kFileFailed) << r.err;
            EXPECT_TRUE(Mentions(r.err, c.output + ": would be made from both " + c.first + " and " + c.second +
                                            ", so none of them is converted"))
                << r.err;
            EXPECT_TRUE(Mentions(r.err, "0 converted, 0 skipped, 1 failed")) << r.err;
            EXPECT_FALSE(fs::exists(c.output));
        }
}

// A loop device over a file of the test's, to see whether anything was
// written to it; "" where this machine gives none.
class LoopDevice {
public:
    explicit LoopDevice(const std::string& backing)
    {
        WriteFile(backing, std::string(1 << 16, 'v'));
        RunResult r = RunProgram("losetup", {"--find", "--show", backing});
        if (r.exitStatus == 0) path_ = r.out.substr(0, r.out.find('\n'));
    }
    ~LoopDevice()
    {
        if (!path_.empty()) RunProgram("losetup", {"--detach", path_});
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Another user, who may write the shared output folder, plants what the
// batch will meet there: its own mirrored folder, links to a device or to a
// file of root's, a FIFO, a file of its own. Each is refused, by name, and
// nothing the planted names lead to is written.
TEST_F(PlannedOutputs, WhatAnotherUserPlantsInASharedOutputFolderIsRefused)
{
    if (!CanActAsNobody()) GTEST_SKIP() << "needs root and setpriv";
    Page("in/p.pda");     // out/in.pdf
    Page("in/box/p.pda"); // out/in/box.pdf
    const std::string out = File("out");
    ASSERT_EQ(mkdir(out.c_str(), 0777), 0);
    ASSERT_EQ(chmod(out.c_str(), 0777), 0);
    LoopDevice loop(File("disk.img"));
    std::string device = loop.path();
    if (device.empty()) { // a stand-in with the numbers of /dev/null
        device = File("device");
        ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    const std::string victim = File("victim");
    WriteFile(victim, "root's own");
    struct Case {
        const char* name;
        const char* plant; // run as the other user in the output folder
        bool force;
        const char* message;
    };
    const Case cases[] = {
        {"its own mirrored folder", "mkdir in && chmod 777 in", false, "out/in: belongs to another user (uid 65534)"},
        {"a link to a device", "ln -s \"$1\" in.pdf", false, "out/in.pdf: is a symbolic link"},
        {"a link to root's file, forced", "ln -s \"$2\" in.pdf", true, "out/in.pdf: is a symbolic link"},
        {"a FIFO", "mkfifo in.pdf", false, "out/in.pdf: is a FIFO"},
        {"its own file, forced", "echo mine > in.pdf", true, "out/in.pdf: belongs to another user (uid 65534)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out + "/in");
        fs::remove(out + "/in.pdf");
        RunResult planted = AsNobody(std::string("cd \"$3\" && ") + c.plant, {device, victim, out});
        ASSERT_EQ(planted.exitStatus, 0) << planted.err;
        const mode_t plantedKind = StatOf(out + "/in.pdf").st_mode;
        std::vector<std::string> args = {"to-pdf", "-r", File("in"), "-O", out};
        if (c.force) args.push_back("--force");
        RunResult r = Pdatool(args);
        EXPECT_EQ(r.exitStatus, kFileFailed) << r.err;
        EXPECT_TRUE(Mentions(r.err, c.message)) << r.err;
        if (std::string(c.plant).starts_with("mkdir")) {
            EXPECT_FALSE(fs::exists(out + "/in/box.pdf"));
        }
        if (plantedKind != 0) {
            EXPECT_EQ(StatOf(out + "/in.pdf").st_mode, plantedKind) << "the planted name changed";
        }
        EXPECT_EQ(ReadFile(victim), "root's own");
        if (!loop.path().empty()) {
            EXPECT_EQ(ReadFile(File("disk.img")), std::string(1 << 16, 'v'));
        }
    }
}

// In a sticky folder (as /tmp), a link of another user's is followed only
// as the kernel follows it: where the kernel protects such links, a forced
// output through it fails and the file it names stays.
TEST_F(PlannedOutputs, LinkInAStickyFolderIsFollowedAsTheKernelFollowsIt)
{
    if (!CanActAsNobody()) GTEST_SKIP() << "needs root and setpriv";
    if (ReadFile("/proc/sys/fs/protected_symlinks").rfind("1", 0) != 0)
        GTEST_SKIP() << "the kernel does not protect links in sticky folders here (fs.protected_symlinks is 0)";
    const std::string sticky = File("sticky");
    ASSERT_EQ(mkdir(sticky.c_str(), 0777), 0);
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    const std::string victim = File("victim");
    WriteFile(victim, "root's own");
    ASSERT_EQ(AsNobody("ln -s \"$1\" \"$2\"", {victim, sticky + "/out.tif"}).exitStatus, 0);
    RunResult r = Pdatool({"to-tiff", File("page.pda"), "-o", sticky + "/out.tif", "--force"});
    EXPECT_EQ(r.exitStatus, kFileFailed) << r.err;
    EXPECT_TRUE(Mentions(r.err, "cannot follow its symbolic link")) << r.err;
    EXPECT_EQ(ReadFile(victim), "root's own");
}

// A link in the input tree to a file only root may read gives outputs that
// only their owner may read; the other pages' outputs are as readable as usual.
TEST_F(PlannedOutputs, OutputsAreNoMoreReadableThanTheirSources)
{
    if (!CanActAsNobody()) GTEST_SKIP() << "needs root and setpriv";
    Page("secret/private.pda");
    ASSERT_EQ(chmod(File("secret/private.pda").c_str(), 0600), 0);
    Page("in/box/open.pda");
    ASSERT_EQ(chmod(File("in/box/open.pda").c_str(), 0644), 0);
    ASSERT_EQ(symlink(File("secret/private.pda").c_str(), File("in/box/p.pda").c_str()), 0);
    // A file open to all in a folder only root may enter.
    Page("secret2/open.pda");
    ASSERT_EQ(chmod(File("secret2/open.pda").c_str(), 0644), 0);
    ASSERT_EQ(chmod(File("secret2").c_str(), 0700), 0);
    fs::create_directories(File("in/box2"));
    ASSERT_EQ(symlink(File("secret2/open.pda").c_str(), File("in/box2/p.pda").c_str()), 0);
    // A file its group may read, of a group that is not root's.
    Page("in/box3/g.pda");
    ASSERT_EQ(chown(File("in/box3/g.pda").c_str(), 0, kNobody), 0);
    ASSERT_EQ(chmod(File("in/box3/g.pda").c_str(), 0640), 0);
    const mode_t mask = umask(022);
    ASSERT_EQ(Pdatool({"to-pdf", "-r", File("in"), "-O", File("pdf")}).exitStatus, kOk);
    ASSERT_EQ(Pdatool({"render", "-r", File("in"), "-O", File("png")}).exitStatus, kOk);
    umask(mask);
    for (const char* output :
         {"pdf/in/box.pdf", "png/in/box/p.png", "pdf/in/box2.pdf", "png/in/box2/p.png", "pdf/in/box3.pdf"}) {
        SCOPED_TRACE(output);
        EXPECT_EQ(StatOf(File(output)).st_mode & 0777, 0600u);
        EXPECT_NE(AsNobody("cat \"$1\"", {File(output)}).exitStatus, 0) << "the second user read it";
    }
    EXPECT_EQ(StatOf(File("png/in/box/open.png")).st_mode & 0777, 0644u);
}

// --force over another user's file (named with -o) keeps its owner and
// group, so that its owner can still read it.
TEST_F(PlannedOutputs, ForcedOverAnotherUsersFileKeepsItsOwner)
{
    if (!CanActAsNobody()) GTEST_SKIP() << "needs root and setpriv";
    const std::string theirs = File("theirs.png");
    WriteFile(theirs, "old");
    ASSERT_EQ(chown(theirs.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(theirs.c_str(), 0640), 0);
    RunResult r = Pdatool({"render", File("page.pda"), "-o", theirs, "--force"});
    ASSERT_EQ(r.exitStatus, kOk) << r.err;
    const struct stat now = StatOf(theirs);
    EXPECT_EQ(now.st_uid, kNobody);
    EXPECT_EQ(now.st_gid, kNobody);
    EXPECT_EQ(now.st_mode & 07777, 0640u);
    RunResult read = AsNobody("cat \"$1\"", {theirs});
    EXPECT_EQ(read.exitStatus, 0) << read.err;
    EXPECT_TRUE(read.out == ReadFile(File("page.pda")) || read.out.substr(1, 3) == "PNG");
}

// --force over another user's file, in a folder others may write, with a
// source only root may read: the file becomes root's and as private as its
// source, so that the page goes to nobody who could not read it.
TEST_F(PlannedOutputs, ForcedOverAnotherUsersFileGivesAPrivateSourceToNobody)
{
    if (!CanActAsNobody()) GTEST_SKIP() << "needs root and setpriv";
    Page("private.pda");
    ASSERT_EQ(chmod(File("private.pda").c_str(), 0600), 0);
    fs::create_directories(File("shared"));
    ASSERT_EQ(chmod(File("shared").c_str(), 0777), 0);
    for (const char* command : {"to-pdf", "render"}) {
        SCOPED_TRACE(command);
        const std::string theirs = File("shared/m.out");
        ASSERT_EQ(AsNobody("rm -f \"$1\" && echo old > \"$1\" && chmod 644 \"$1\"", {theirs}).exitStatus, 0);
        RunResult r = Pdatool({command, File("private.pda"), "-o", theirs, "--force"});
        ASSERT_EQ(r.exitStatus, kOk) << r.err;
        const struct stat now = StatOf(theirs);
        EXPECT_EQ(now.st_uid, 0u);
        EXPECT_EQ(now.st_mode & 07777, 0600u);
        EXPECT_NE(AsNobody("cat \"$1\"", {theirs}).exitStatus, 0) << "the second user read it";
        ASSERT_EQ(unlink(theirs.c_str()), 0);
    }
}

// --page-name's names go under -O; a pattern that leads out of the source's
// folder names files there; each page has a name of its own.
TEST_F(PlannedOutputs, PageNamesGoWhereThePatternSays)
{
    fs::create_directories(File("in"));
    fs::create_directories(File("elsewhere"));
    ASSERT_EQ(RunProgram("tiffcp", {File("page.tif"), File("page.tif"), File("in/two.tif")}).exitStatus, 0);
    struct Case {
        std::vector<std::string> args;
        std::string folder;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {{"from-tiff", "--page-name", "p%d.pda", File("in/two.tif"), "-O", File("o1")}, File("o1"),
         {"p1.pda", "p2.pda"}},
        {{"from-tiff", "--page-name", "q%03d.pda", File("page.tif"), "-O", File("o2")}, File("o2"), {"q001.pda"}},
        {{"from-tiff", "--page-name", File("elsewhere/p%d.pda"), File("in/two.tif")}, File("elsewhere"),
         {"p1.pda", "p2.pda"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2]);
        RunResult r = Pdatool(c.args);
        EXPECT_EQ(r.exitStatus, kOk) << r.err;
        EXPECT_EQ(FilesUnder(c.folder), c.files);
        EXPECT_TRUE(ReadFile(c.folder + "/" + c.files.back()) == ReadFile(File("page.pda")));
    }
}

// A run again redoes an output made from a part of the pages, or from a
// folder that has gained pages since, and skips one made from the same.
TEST_F(PlannedOutputs, ResumeKnowsWhatAnOutputWasMadeFrom)
{
    Page("in/box/1.pda");
    Page("in/box/2.pda");
    const std::vector<std::string> run = {"to-tiff", "-r", File("in"), "-O", File("out")};
    std::vector<std::string> partial = run;
    partial.insert(partial.end(), {"--pages", "1"});
    ASSERT_EQ(Pdatool(partial).exitStatus, kOk);
    EXPECT_EQ(DirectoryCount(File("out/in/box.tif")), 1);
    struct Step {
        const char* name;
        const char* added; // a page added before the run, or nullptr
        const char* summary;
        int pages;
    };
    const Step steps[] = {
        {"after --pages 1", nullptr, "1 converted, 0 skipped, 0 failed", 2},
        {"made from the same", nullptr, "0 converted, 1 skipped, 0 failed", 2},
        {"the folder gained a page", "in/box/3.pda", "1 converted, 0 skipped, 0 failed", 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.added) Page(step.added);
        RunResult r = Pdatool(run);
        EXPECT_EQ(r.exitStatus, kOk) << r.err;
        EXPECT_TRUE(Mentions(r.err, step.summary)) << r.err;
        EXPECT_EQ(DirectoryCount(File("out/in/box.tif")), step.pages);
    }
}

// Two runs of one batch into one output folder at once share the work and
// fail none of each other's jobs.
TEST_F(PlannedOutputs, TwoRunsIntoOneOutputFolderAtOnce)
{
    constexpr int kFolders = 40;
    for (int n = 1; n <= kFolders; ++n)
        for (const char* page : {"/1.pda", "/2.pda"}) Page("in/" + std::to_string(n) + page);
    ToolLaunch launch;
    launch.args = {"to-pdf", "-r", File("in"), "-O", File("out"), "-j", "4"};
    RunningTool first(launch);
    RunningTool second(launch);
    for (RunningTool* tool : {&first, &second}) {
        RunResult r = tool->Finish();
        EXPECT_EQ(r.exitStatus, kOk) << r.err;
        EXPECT_TRUE(Mentions(r.err, " 0 failed")) << r.err;
    }
    EXPECT_EQ(FilesUnder(File("out/in")).size(), static_cast<size_t>(kFolders));
}

// A FIFO where a batch plans an output is refused without waiting in its
// open, and a report to a FIFO that nobody reads fails at once, saying why.
TEST_F(PlannedOutputs, FifosThatNobodyReadsHangNothing)
{
    Page("in/p.pda");
    fs::create_directories(File("out/in"));
    ASSERT_EQ(mkfifo(File("out/in/p.png").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(File("report.json").c_str(), 0600), 0);
    RunResult r = Pdatool({"render", "-r", File("in"), "-O", File("out"), "--report", File("report.json")});
    EXPECT_EQ(r.exitStatus, kFileFailed) << r.err;
    EXPECT_TRUE(Mentions(r.err, File("out/in/p.png") + ": is a FIFO")) << r.err;
    EXPECT_TRUE(Mentions(r.err, File("report.json") + ": is a FIFO that nothing reads")) << r.err;
}

// A FUSE mount (bindfs, here without extended attributes) keeps no unnamed
// files and has no rename that refuses to replace: outputs, reports and
// replaced outputs still work, the record of what an output was made from is
// a hidden file beside it, and the hidden file a killed run leaves there is
// removed by the next output.
TEST_F(PlannedOutputs, FuseMountWithoutUnnamedFiles)
{
    if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse here";
    const std::string real = File("real");
    const std::string mounted = File("mounted");
    fs::create_directories(real);
    fs::create_directories(mounted);
    RunResult mount = RunProgram("bindfs", {"--xattr-none", real, mounted});
    if (mount.exitStatus != 0) GTEST_SKIP() << "cannot mount with bindfs here: " << mount.err;
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{mounted};
    Page("in/box/1.pda");
    Page("in/box/2.pda");
    const std::vector<std::string> batch = {"to-tiff", "-r", File("in"), "-O", mounted + "/out"};
    std::vector<std::string> partial = batch;
    partial.insert(partial.end(), {"--pages", "1", "--report", mounted + "/report.json"});
    RunResult first = Pdatool(partial);
    EXPECT_EQ(first.exitStatus, kOk) << first.err;
    EXPECT_EQ(DirectoryCount(real + "/out/in/box.tif"), 1);
    EXPECT_TRUE(Mentions(ReadFile(real + "/report.json"), "\"converted\": 1"));
    EXPECT_TRUE(fs::is_regular_file(real + "/out/in/.box.tif.made"));
    for (const char* summary : {"1 converted, 0 skipped", "0 converted, 1 skipped"}) {
        RunResult again = Pdatool(batch);
        EXPECT_TRUE(Mentions(again.err, summary)) << again.err;
        EXPECT_EQ(DirectoryCount(real + "/out/in/box.tif"), 2);
    }
    for (bool force : {false, true}) {
        std::vector<std::string> args = {"render", File("page.pda"), "-o", mounted + "/page.png"};
        if (force) args.push_back("--force");
        RunResult r = Pdatool(args);
        EXPECT_EQ(r.exitStatus, kOk) << r.err;
    }

    const std::string fifo = File("slow.pda");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int held = open(fifo.c_str(), O_RDWR | O_CLOEXEC); // a writer that never writes
    ASSERT_GE(held, 0);
    ToolLaunch launch;
    launch.args = {"to-tiff", File("page.pda"), fifo, "-o", mounted + "/killed.tif"};
    RunningTool tool(launch);
    ASSERT_TRUE(tool.WaitUntilHolding(fifo));
    tool.Signal(SIGKILL);
    tool.Finish();
    close(held);
    auto hidden = [&] {
        std::vector<std::string> names;
        for (const std::string& name : FolderEntries(real))
            if (name.rfind(".killed.tif.", 0) == 0) names.push_back(name);
        return names;
    };
    EXPECT_EQ(hidden().size(), 1u) << "kill -9 leaves the unfinished file";
    RunResult next = Pdatool({"render", File("page.pda"), "-o", mounted + "/next.png"});
    EXPECT_EQ(next.exitStatus, kOk) << next.err;
    EXPECT_TRUE(hidden().empty()) << "the next output in the folder removes it";
}

// Paths longer than the driver's 260-byte names, with 250-byte file names,
// convert; a job that fails leaves no empty mirrored folders behind.
TEST_F(PlannedOutputs, LongPathsConvertAndFailuresLeaveNoEmptyFolders)
{
    const std::string deep = "in/" + std::string(200, 'd') + "/" + std::string(200, 'e');
    const std::string name = std::string(250, 'n') + ".pda";
    Page(deep + "/" + name);
    RunResult pdf = Pdatool({"to-pdf", "-r", File("in"), "-O", File("pdf")});
    EXPECT_EQ(pdf.exitStatus, kOk) << pdf.err;
    EXPECT_TRUE(fs::is_regular_file(File("pdf/" + deep + ".pdf")));
    RunResult png = Pdatool({"render", "-r", File("in"), "-O", File("png")});
    EXPECT_EQ(png.exitStatus, kOk) << png.err;
    EXPECT_TRUE(fs::is_regular_file(File("png/" + deep + "/" + std::string(250, 'n') + ".png")));

    fs::create_directories(File("torn/a/b/c"));
    WriteFile(File("torn/a/b/c/torn.pda"), "not a PDA document");
    fs::create_directories(File("out"));
    RunResult failed = Pdatool({"render", "-r", File("torn"), "-O", File("out")});
    EXPECT_EQ(failed.exitStatus, kFileFailed) << failed.err;
    EXPECT_EQ(FilesUnder(File("out")), std::vector<std::string>{});
}

} // namespace
