// The cache folder against what a hostile neighbour or a dying download
// leaves in it: only entries this user's downloads made are ever served.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "internet_stream_fixture.h"
#include "lumpda_status.h"
#include "program_run.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr const char* kPlanted = "PLANTED";
constexpr uid_t kNobody = 65534;
constexpr off_t kStallSent = 256 << 10; // what the stalling test server sends

bool CanActAsAnotherUser() { return geteuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0; }

class CacheFolderTest : public InternetStreamTest {
protected:
    // The name of the one entry that downloading url leaves in an empty cache.
    std::string EntryOf(const std::string& url)
    {
        EXPECT_EQ(OpenUrl(url)->status, 0);
        const std::vector<std::string> files = CacheFiles();
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? std::string() : cache_ + "/" + files[0];
    }

    // Open's status for url, and what it read. An open that blocks on a FIFO
    // in place of the entry is released by a writer and fails the test.
    std::pair<int32_t, std::string> OpenWithoutBlocking(const std::string& url, const std::string& entry)
    {
        auto opening = std::async(std::launch::async, [&] {
            auto stream = OpenUrl(url);
            const std::vector<char> bytes = stream->status == 0 ? ReadToEnd(stream->record) : std::vector<char>{};
            return std::make_pair(stream->status, std::string(bytes.begin(), bytes.end()));
        });
        if (opening.wait_for(10s) == std::future_status::timeout) {
            ADD_FAILURE() << "the open of " << url << " blocked on " << entry;
            const int writer = open(entry.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) close(writer);
        }
        return opening.get();
    }

    std::string Document() const { return std::string(document_.begin(), document_.end()); }
};

// Things found in a private cache folder under an entry's name. None is
// served: with the server there the download replaces it, without the server
// the open fails at once.
TEST_F(CacheFolderTest, ServesOnlyRegularFilesOfTheUsersOwn)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& entry, const std::string& elsewhere)> plant;
        bool needsRoot;
    };
    auto write = [](const std::string& path, mode_t mode) {
        WriteFile(path, kPlanted);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
    };
    const Case cases[] = {
        {"a file of another user's",
         [&](const std::string& entry, const std::string&) {
             write(entry, 0644);
             ASSERT_EQ(chown(entry.c_str(), kNobody, kNobody), 0);
         },
         true},
        {"a file that group members may change", [&](const std::string& entry, const std::string&) { write(entry, 0620); },
         false},
        {"a file that anyone may change", [&](const std::string& entry, const std::string&) { write(entry, 0602); },
         false},
        {"a second link to a file elsewhere",
         [&](const std::string& entry, const std::string& elsewhere) {
             write(elsewhere, 0600);
             ASSERT_EQ(link(elsewhere.c_str(), entry.c_str()), 0);
         },
         false},
        {"a symbolic link",
         [&](const std::string& entry, const std::string& elsewhere) {
             write(elsewhere, 0600);
             ASSERT_EQ(symlink(elsewhere.c_str(), entry.c_str()), 0);
         },
         false},
        {"a FIFO", [](const std::string& entry, const std::string&) { ASSERT_EQ(mkfifo(entry.c_str(), 0600), 0); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0) continue; // only root gives a file away
        const std::string elsewhere = temp_.File("elsewhere");
        auto server = Serve("http");
        const std::string url = server->Url("http", "doc.pda");
        const std::string entry = EntryOf(url);
        ASSERT_FALSE(entry.empty());
        for (bool serverThere : {true, false}) {
            unlink(entry.c_str());
            unlink(elsewhere.c_str());
            c.plant(entry, elsewhere);
            if (!serverThere) server->Stop();
            const auto [status, read] = OpenWithoutBlocking(url, entry);
            if (serverThere) {
                EXPECT_EQ(status, 0);
                EXPECT_EQ(read, Document());
            } else {
                EXPECT_EQ(status, ERR_OPEN_FAILED);
            }
        }
        unlink(entry.c_str());
        unlink(elsewhere.c_str());
    }
}

// A folder that others could write into may hold anything, even under the
// names of this user's own entries: it is emptied. One they could only read
// is narrowed and kept.
TEST_F(CacheFolderTest, FolderOpenToOthersIsEmptied)
{
    if (!CanActAsAnotherUser()) GTEST_SKIP() << "needs root and setpriv to plant an entry as another user";
    // The other user reaches the cache folder through the test's folders.
    ASSERT_EQ(chmod(temp_.path().c_str(), 0711), 0);
    ASSERT_EQ(mkdir(temp_.File("cache-home").c_str(), 0711), 0);
    struct Case {
        mode_t mode;
        bool plant; // another user swaps the entry for a file of theirs
        bool kept;
    };
    const Case cases[] = {
        {0777, true, false},
        {0775, false, false}, // group members could have written
        {0755, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode));
        auto server = Serve("http");
        const std::string url = server->Url("http", "doc.pda");
        const std::string entry = EntryOf(url);
        ASSERT_FALSE(entry.empty());
        server->Stop();
        ASSERT_EQ(chmod(cache_.c_str(), c.mode), 0);
        if (c.plant) {
            const RunResult planted = RunProgram("/usr/bin/setpriv",
                {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "/bin/sh", "-c",
                 "mv \"$0\" \"$0.gone\" && printf " + std::string(kPlanted) + " > \"$0\"", entry});
            ASSERT_EQ(planted.exitStatus, 0) << planted.err;
        }
        const auto [status, read] = OpenWithoutBlocking(url, entry);
        struct stat folder {};
        ASSERT_EQ(stat(cache_.c_str(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 07777, 0700u);
        if (c.kept) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(read, Document());
        } else {
            EXPECT_EQ(status, ERR_OPEN_FAILED);
            EXPECT_TRUE(CacheFiles().empty());
        }
        for (const std::string& file : CacheFiles()) unlink((cache_ + "/" + file).c_str());
    }
}

// A download in a process of its own, killed by the test.
class ChildDownload {
public:
    explicit ChildDownload(const std::string& url)
    {
        std::string program = LUM_BIN_DIR "/lum_cache_download";
        std::string argument = url;
        char* argv[] = {program.data(), argument.data(), nullptr};
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    }
    ~ChildDownload() { Kill(SIGKILL); }
    ChildDownload(const ChildDownload&) = delete;
    ChildDownload& operator=(const ChildDownload&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void Kill(int signal)
    {
        if (pid_ <= 0) return;
        kill(pid_, signal);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

class DownloadKilling : public CacheFolderTest {
protected:
    // Waits until the process has written this much into a file of the
    // cache folder that it holds open, named or not.
    bool PartialFileReaches(pid_t pid, off_t size) const
    {
        const std::string descriptors = "/proc/" + std::to_string(pid) + "/fd";
        for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(10ms)) {
            std::error_code gone;
            for (const auto& fd : std::filesystem::directory_iterator(descriptors, gone)) {
                std::error_code unreadable;
                const std::string target = std::filesystem::read_symlink(fd.path(), unreadable).string();
                struct stat info {};
                if (target.rfind(cache_ + "/", 0) == 0 && stat(fd.path().c_str(), &info) == 0 &&
                    S_ISREG(info.st_mode) && info.st_size >= size)
                    return true;
            }
        }
        return false;
    }
};

class KilledDownload : public DownloadKilling, public ::testing::WithParamInterface<int> {};

// A download that dies, by any signal, leaves nothing in the cache: its
// partial file has no name until it is complete. A download beside it
// completes undisturbed.
TEST_P(KilledDownload, LeavesNothingBehind)
{
    TestServer stall("stall", {});
    auto server = Serve("http");
    ChildDownload child(stall.Url("http", "endless.pda"));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(PartialFileReaches(child.pid(), kStallSent));
    EXPECT_TRUE(CacheFiles().empty());

    ASSERT_EQ(OpenUrl(server->Url("http", "doc.pda"))->status, 0);
    child.Kill(GetParam());
    EXPECT_EQ(CacheFiles().size(), 1u); // the entry of doc.pda alone
}

// Where partial files have names (on file systems without unnamed files, or
// for the moment between a download's end and its rename), one that no live
// download holds is removed by the next download, and one held stays.
TEST_F(CacheFolderTest, NamedPartialFilesOfDeadDownloadsAreSwept)
{
    auto server = Serve("http");
    const std::string entry = EntryOf(server->Url("http", "doc.pda"));
    ASSERT_FALSE(entry.empty());
    const std::string dead = entry + ".part-Dead01", live = entry + ".part-Live01";
    WriteFile(dead, kPlanted);
    WriteFile(live, kPlanted);
    const int held = open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ASSERT_EQ(OpenUrl(server->Url("http", "docs/page.pda"))->status, 0);
    EXPECT_NE(access(dead.c_str(), F_OK), 0);
    EXPECT_EQ(access(live.c_str(), F_OK), 0);
    close(held);
}

// The cache's base as a FUSE mount (bindfs) of a folder, for the scope's
// lifetime: a file system that keeps no unnamed files.
class ScopedBindMount {
public:
    ScopedBindMount(const std::string& folder, const std::string& mountPoint) : mountPoint_(mountPoint)
    {
        if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0 || access("/usr/bin/bindfs", X_OK) != 0) return;
        mkdir(folder.c_str(), 0700);
        mkdir(mountPoint.c_str(), 0700);
        mounted_ = RunProgram("/usr/bin/bindfs", {folder, mountPoint}).exitStatus == 0;
    }
    ~ScopedBindMount()
    {
        if (mounted_) RunProgram("/usr/bin/fusermount", {"-u", mountPoint_});
    }
    ScopedBindMount(const ScopedBindMount&) = delete;
    ScopedBindMount& operator=(const ScopedBindMount&) = delete;

    bool mounted() const { return mounted_; }

private:
    std::string mountPoint_;
    bool mounted_ = false;
};

// Where partial files must have names, the one a killed download leaves is
// removed by the next download.
TEST_F(DownloadKilling, OnAFileSystemWithoutUnnamedFilesTheNextDownloadSweeps)
{
    ScopedBindMount mount(temp_.File("fuse-backing"), temp_.File("fuse"));
    if (!mount.mounted()) GTEST_SKIP() << "needs root, /dev/fuse and bindfs for a FUSE mount";
    setenv("XDG_CACHE_HOME", temp_.File("fuse").c_str(), 1);
    cache_ = temp_.File("fuse") + "/lumpda";
    TestServer stall("stall", {});
    auto server = Serve("http");
    {
        ChildDownload child(stall.Url("http", "endless.pda"));
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(PartialFileReaches(child.pid(), kStallSent));
        child.Kill(SIGKILL);
    }
    std::vector<std::string> files = CacheFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files[0].find(".part-"), std::string::npos) << files[0];

    ASSERT_EQ(OpenUrl(server->Url("http", "doc.pda"))->status, 0);
    files = CacheFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].find(".part-"), std::string::npos) << files[0];
}

INSTANTIATE_TEST_SUITE_P(Signals, KilledDownload, ::testing::Values(SIGTERM, SIGKILL),
                         [](const ::testing::TestParamInfo<int>& signal) {
                             return std::string(signal.param == SIGTERM ? "SIGTERM" : "SIGKILL");
                         });

} // namespace
