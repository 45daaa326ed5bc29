// OutputIsComplete: an output that exists as a file is complete, since
// outputs take their names only once whole; anything else is to be made.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <lumpda_batch.hpp>

#include "temp_dir.h"

namespace {

TEST(ResumeRule, AnOutputIsCompleteWhenItExistsAsAFile)
{
    TempDir dir;
    std::ofstream(dir.File("made.pdf")) << "%PDF-1.4";
    std::ofstream(dir.File("empty.pdf")).close();
    ASSERT_EQ(symlink("made.pdf", dir.File("link to made.pdf").c_str()), 0);
    ASSERT_EQ(symlink("nothing.pdf", dir.File("dangling.pdf").c_str()), 0);
    ASSERT_EQ(mkdir(dir.File("folder.pdf").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(dir.File("fifo.pdf").c_str(), 0644), 0);
    struct {
        std::string output;
        bool complete;
    } const rows[] = {
        {dir.File("made.pdf"), true},
        {"file://" + dir.File("made.pdf"), true},
        {"FILE://" + dir.File("made.pdf"), true},
        {dir.File("empty.pdf"), true}, // its size is the writer's business: it took the name whole
        {dir.File("link to made.pdf"), true},
        {dir.File("missing.pdf"), false},
        {dir.File("dangling.pdf"), false},
        {dir.File("folder.pdf"), false},
        {dir.File("fifo.pdf"), false}, // written in place, never known to be whole
        {dir.File("missing/out.pdf"), false},
        {dir.File("made.pdf/out.pdf"), false},
    };
    for (const auto& row : rows) EXPECT_EQ(lumpda::OutputIsComplete(row.output), row.complete) << row.output;
}

} // namespace
