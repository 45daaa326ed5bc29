// OutputFile in the process that uses it: what is left when an output is
// dropped, and a name taken by someone else between the start and the end.
// (pdatool's tests drive the same writer through the real program over every
// kind of destination, signals and failing disks.)
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "output_file.h"
#include "program_run.h"
#include "temp_dir.h"

namespace {

void WriteText(int fd, const std::string& text)
{
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

TEST(OutputFile, DroppedLeavesNothingAndKeepsWhatItWouldReplace)
{
    TempDir dir;
    WriteFile(dir.File("kept"), "old");
    for (const char* name : {"new", "kept"}) {
        SCOPED_TRACE(name);
        {
            OutputFile output;
            ASSERT_EQ(output.Create(dir.File(name), true), "");
            WriteText(output.descriptor(), "unfinished");
        }
        EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"kept"});
        EXPECT_EQ(ReadFile(dir.File("kept")), "old");
    }
}

// The name was free at the start and is taken at the end: the file there
// stays, and the output is gone.
TEST(OutputFile, NameTakenMeanwhileIsLeftAlone)
{
    TempDir dir;
    OutputFile output;
    ASSERT_EQ(output.Create(dir.File("out"), false), "");
    WriteText(output.descriptor(), "mine");
    WriteFile(dir.File("out"), "theirs");
    EXPECT_EQ(output.Commit(), "exists");
    EXPECT_EQ(output.errorNumber(), EEXIST);
    EXPECT_EQ(ReadFile(dir.File("out")), "theirs");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"out"});
}

} // namespace
