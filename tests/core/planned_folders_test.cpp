// The folders a planned output makes, shared by outputs of several
// processes at once, as the workers of a batch are: a job that fails removes
// the folders it made only when no other output is on its way through them.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "lumpda.hpp"
#include "program_run.h"
#include "temp_dir.h"

namespace {

void Tell(int fd) { ASSERT_EQ(write(fd, "x", 1), 1); }
void Await(int fd)
{
    char byte = 0;
    ASSERT_EQ(read(fd, &byte, 1), 1);
}

// Another process makes the folders and fails its output while this one is
// writing an unnamed file into them, which leaves them looking empty.
TEST(PlannedFolders, AFailedOutputOfAnotherProcessLeavesTheFoldersInUse)
{
    TempDir dir;
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            lumpda::WritePlannedOutput({dir.File("a/b/failed.pdf"), dir.path()}, {}, [&](int) {
                Tell(toParent[1]);
                Await(toChild[0]);
                throw std::runtime_error("the job fails");
            });
        } catch (const std::exception&) {
            _exit(0);
        }
        _exit(1);
    }
    Await(toParent[0]);
    int status = -1;
    const bool written = lumpda::WritePlannedOutput({dir.File("a/b/kept.pdf"), dir.path()}, {}, [&](int fd) {
        ASSERT_EQ(write(fd, "pages", 5), 5);
        Tell(toChild[1]);
        waitpid(child, &status, 0);
    });
    EXPECT_TRUE(written);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(dir.File("a/b/kept.pdf")), "pages");
    EXPECT_EQ(FolderEntries(dir.File("a/b")), std::vector<std::string>{"kept.pdf"});
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
}

// With nobody else there, a failed output takes the folders it made with it.
TEST(PlannedFolders, AFailedOutputAloneRemovesTheFoldersItMade)
{
    TempDir dir;
    EXPECT_THROW(lumpda::WritePlannedOutput({dir.File("a/b/failed.pdf"), dir.path()}, {},
                                            [](int) { throw std::runtime_error("the job fails"); }),
                 std::runtime_error);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{});
}

} // namespace
