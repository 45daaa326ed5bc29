// pdatool started with a standard descriptor really closed (">&-", "<&-",
// "2>&-"): nothing it opens takes the closed number, so no output goes into
// a file meant for something else and nothing grows without end; where the
// command needs the closed descriptor, it says so and fails before any work.
// Each run is bounded in memory and file size, so that a fault stops there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bilevel_tiff.h"
#include "running_tool.h"
#include "temp_dir.h"

namespace {

constexpr uint64_t kSizeLimit = uint64_t{512} << 20; // far above what these runs need
constexpr int kFileFailed = 1;

bool Mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ClosedDescriptors : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteSourceTiff(dir_.File("page.tif"), SourcePage{});
        ASSERT_EQ(RunClosed({}, {"from-tiff", dir_.File("page.tif"), "-o", page_}).exitStatus, 0);
    }

    RunResult RunClosed(std::vector<int> closed, std::vector<std::string> args) const
    {
        ToolLaunch launch;
        launch.args = std::move(args);
        launch.closedDescriptors = std::move(closed);
        launch.sizeLimit = kSizeLimit;
        return RunTool(launch);
    }

    TempDir dir_;
    const std::string page_ = dir_.File("page.pda");
};

struct RefusalCase {
    const char* name;
    int closed;
    std::vector<std::string> args; // "{page}" stands for the page, "{out}" for an output beside it
    const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class NeededButClosed : public ClosedDescriptors, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(NeededButClosed, IsAClearFailure)
{
    const RefusalCase& c = GetParam();
    std::vector<std::string> args = c.args;
    for (std::string& arg : args)
        if (arg == "{page}") arg = page_;
        else if (arg == "{out}") arg = dir_.File("out");
    RunResult r = RunClosed({c.closed}, args);
    EXPECT_EQ(r.exitStatus, kFileFailed) << r.err;
    EXPECT_EQ(r.err, std::string("pdatool: ") + c.message + "\n");
    EXPECT_EQ(FolderEntries(dir_.path()).size(), 2u) << "no output is made";
}

INSTANTIATE_TEST_SUITE_P(
    Pdatool, NeededButClosed,
    ::testing::Values(
        RefusalCase{"pdf_to_standard_output", STDOUT_FILENO, {"to-pdf", "{page}", "-o", "-"},
                    "standard output is closed, and -o - would go there"},
        RefusalCase{"attached_standard_output", STDOUT_FILENO, {"render", "{page}", "-o-"},
                    "standard output is closed, and -o - would go there"},
        RefusalCase{"report_to_standard_output", STDOUT_FILENO, {"to-tiff", "{page}", "-o", "{out}", "--report", "-"},
                    "standard output is closed, and --report - would go there"},
        RefusalCase{"info", STDOUT_FILENO, {"info", "{page}"}, "standard output is closed, and info's results would go there"},
        RefusalCase{"check_json", STDOUT_FILENO, {"check", "-q", "--json", "{page}"},
                    "standard output is closed, and check's results would go there"},
        RefusalCase{"standard_input", STDIN_FILENO, {"info", "-"}, "standard input (-) is closed: there is nothing to read"}),
    [](const ::testing::TestParamInfo<RefusalCase>& c) { return std::string(c.param.name); });

// What does not need the closed descriptor works as ever, and the files it
// writes hold only what is theirs.
TEST_F(ClosedDescriptors, OtherWorkIsUntouched)
{
    RunResult toFile = RunClosed({STDOUT_FILENO}, {"to-pdf", page_, "-o", dir_.File("out.pdf")});
    EXPECT_EQ(toFile.exitStatus, 0) << toFile.err;
    EXPECT_EQ(ReadFile(dir_.File("out.pdf")).rfind("%PDF-", 0), 0u);

    RunResult quiet = RunClosed({STDOUT_FILENO}, {"check", "-q", page_});
    EXPECT_EQ(quiet.exitStatus, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "pdatool: 1 checked, 1 ok, 0 failed\n");

    // Without standard error, messages go nowhere, never into an output.
    RunResult withoutErrors = RunClosed({STDERR_FILENO}, {"to-pdf", page_, dir_.File("missing.pda"), "-o", "-"});
    EXPECT_EQ(withoutErrors.exitStatus, kFileFailed);
    EXPECT_EQ(withoutErrors.out, "");
    RunResult pdfWithoutErrors = RunClosed({STDERR_FILENO}, {"to-pdf", page_, "-o", "-"});
    EXPECT_EQ(pdfWithoutErrors.exitStatus, 0);
    EXPECT_EQ(pdfWithoutErrors.out.rfind("%PDF-", 0), 0u);
    EXPECT_FALSE(Mentions(pdfWithoutErrors.out, "pdatool:"));

    RunResult allClosed = RunClosed({STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}, {"to-pdf", page_, "-o", "-"});
    EXPECT_EQ(allClosed.exitStatus, kFileFailed);
}

} // namespace
