// PlanConversions: which outputs a batch makes from which sources, every
// name decided before a page is read, over a real folder tree.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <lumpda_batch.hpp>
#include <lumpda_status.h>

#include "temp_dir.h"

namespace {

using lumpda::Target;

// Both names default to empty, which leaves the place of the outputs to the plan: beside the
// sources, as the rows with an empty outputFolder expect.
lumpda::PlanOptions Options(Target target, bool recursive, std::string outputFolder = "", std::string output = "")
{
    // Designated initializers must keep the order in which PlanOptions declares its members; a
    // member not named here keeps its default.
    return {.target = target, .recursive = recursive, .outputFolder = std::move(outputFolder), .output = std::move(output)};
}

// A job as the cases state it: names relative to the test's folder.
struct PlannedJob {
    std::string output;
    std::vector<std::string> sources;
    // The name of the output or of the folder without its extension, such as "all" for all.tif;
    // empty for the single pages a folder walk turns into PNG or PDA files.
    std::string title;
    // Compares the sources element by element, so comparing two vectors of jobs checks the order
    // of the jobs and of the pages in them as well.
    bool operator==(const PlannedJob&) const = default;
};

// gtest finds this by argument-dependent lookup, so it has to stay in PlannedJob's namespace. A
// failed comparison then prints a job as: out/archive/scans.pdf ("scans") <-
// [archive/scans/s3.pda].
std::ostream& operator<<(std::ostream& out, const PlannedJob& job)
{
    out << job.output << " (\"" << job.title << "\") <-";
    for (const std::string& source : job.sources) out << " [" << source << "]";
    return out;
}

// An archive of scanned folders, with what a batch must leave alone beside
// the pages: hidden names, other files, links to folders (one leads round in
// a loop), a link to nothing.
class Planning : public ::testing::Test {
protected:
    // Runs before each test on a new fixture object, so a test may change the tree without
    // touching the others. A fatal failure here keeps the test's body from running.
    void SetUp() override
    {
        // A parent comes before its children, since mkdir makes one level only. The folder "out"
        // is not made: the plan names outputs in it all the same.
        for (const char* folder : {"archive", "archive/box 1", "archive/box 1/letter", "archive/empty",
                                   "archive/.hidden", "archive/scans", "elsewhere"})
            ASSERT_EQ(mkdir(At(folder).c_str(), 0755), 0) << folder;
        // The files stay empty because planning goes by names alone. The numbers 1, 2 and 10 tell
        // natural order from byte order, which would put page10 before page2.
        for (const char* file : {"archive/page10.pda", "archive/page2.pda", "archive/page1.PDA", "archive/.page3.pda",
                                 "archive/notes.txt", "archive/page4.pda.txt", "archive/box 1/letter/p2.pda",
                                 "archive/box 1/letter/p1.pda", "archive/.hidden/p1.pda", "archive/scans/s1.tif",
                                 "archive/scans/s2.TIFF", "archive/scans/s3.pda", "elsewhere/far.pda", "loose.pda",
                                 "other.pda"})
            std::ofstream(At(file)).close();
        // A link's target is resolved from the folder that holds the link, so this one leads to
        // the test's folder, where a walk that followed it would meet archive again.
        ASSERT_EQ(symlink("..", At("archive/loop").c_str()), 0);
        ASSERT_EQ(symlink("../elsewhere", At("archive/box 1/far").c_str()), 0);
        // A link to a file counts as a page under its own name: the cases expect copy.pda among
        // the sources. The dangling link below gives neither a job nor a failure.
        ASSERT_EQ(symlink("page2.pda", At("archive/copy.pda").c_str()), 0);
        ASSERT_EQ(symlink("gone.pda", At("archive/dangling.pda").c_str()), 0);
    }

    std::string At(const std::string& name) const { return dir_.File(name); }

    // The plan's jobs, their names relative to the test's folder.
    std::vector<PlannedJob> Jobs(const lumpda::ConversionPlan& plan) const
    {
        std::vector<PlannedJob> jobs;
        for (const lumpda::ConversionJob& job : plan.jobs) {
            // The sources start empty and are filled by the next line. The job's outputNamed and
            // outputRoot are not carried over; TellsTheNamesTheUserGaveFromThoseItMade checks them
            // on the plan itself.
            PlannedJob planned{Relative(job.output), {}, job.title};
            for (const std::string& source : job.sources) planned.sources.push_back(Relative(source));
            jobs.push_back(planned);
        }
        return jobs;
    }

    std::string Relative(const std::string& name) const
    {
        // The prefixes end in a slash, so the name of the test's folder itself, without one, is
        // not shortened.
        for (const std::string& prefix : {dir_.path() + "/", "file://" + dir_.path() + "/"})
            if (name.rfind(prefix, 0) == 0) return name.substr(prefix.size());
        return name;
    }

    TempDir dir_;
};

TEST_F(Planning, MirrorsAFolderTreeOneOutputForEachFolderOrFile)
{
    // A folder's own pages come before those of its subfolders. "box 1" holds no page itself, so
    // it gives no document but stays in the path of letter.pdf; scans.pdf takes only s3.pda,
    // because TIFF files are no sources for a PDF.
    const std::vector<PlannedJob> documents = {
        {"out/archive.pdf", {"archive/copy.pda", "archive/page1.PDA", "archive/page2.pda", "archive/page10.pda"},
         "archive"},
        {"out/archive/box 1/letter.pdf", {"archive/box 1/letter/p1.pda", "archive/box 1/letter/p2.pda"}, "letter"},
        {"out/archive/scans.pdf", {"archive/scans/s3.pda"}, "scans"},
    };
    struct {
        const char* what;
        Target target;
        std::string input;
        // Empty puts the mirror in the folder that holds the input, so archive gives archive.tif
        // next to it.
        std::string outputFolder;
        std::vector<PlannedJob> jobs;
    } const rows[] = {
        {"one PDF for each folder that holds pages, in natural order", Target::Pdf, At("archive"), At("out"),
         documents},
        {"a folder named with a slash at its end", Target::Pdf, At("archive/"), At("out"), documents},
        {"a folder named with a file:// name", Target::Pdf, "file://" + At("archive"), At("out"), documents},
        {"the output folder named with a slash at its end", Target::Pdf, At("archive"), At("out/"), documents},
        {"beside the sources: the input folder's parent as the output folder", Target::Tiff, At("archive"), "",
         {{"archive.tif",
           {"archive/copy.pda", "archive/page1.PDA", "archive/page2.pda", "archive/page10.pda"},
           "archive"},
          {"archive/box 1/letter.tif", {"archive/box 1/letter/p1.pda", "archive/box 1/letter/p2.pda"}, "letter"},
          {"archive/scans.tif", {"archive/scans/s3.pda"}, "scans"}}},
        {"a folder inside the tree: its own name starts the mirror", Target::Pdf, At("archive/box 1"), At("out"),
         {{"out/box 1/letter.pdf", {"archive/box 1/letter/p1.pda", "archive/box 1/letter/p2.pda"}, "letter"}}},
        {"one PNG for each page, the tree mirrored", Target::Png, At("archive"), At("out"),
         {{"out/archive/copy.png", {"archive/copy.pda"}, ""},
          {"out/archive/page1.png", {"archive/page1.PDA"}, ""},
          {"out/archive/page2.png", {"archive/page2.pda"}, ""},
          {"out/archive/page10.png", {"archive/page10.pda"}, ""},
          {"out/archive/box 1/letter/p1.png", {"archive/box 1/letter/p1.pda"}, ""},
          {"out/archive/box 1/letter/p2.png", {"archive/box 1/letter/p2.pda"}, ""},
          {"out/archive/scans/s3.png", {"archive/scans/s3.pda"}, ""}}},
        {"PDA files from TIFF files, *.tif and *.tiff in any case", Target::Pda, At("archive"), At("out"),
         {{"out/archive/scans/s1.pda", {"archive/scans/s1.tif"}, ""},
          {"out/archive/scans/s2.pda", {"archive/scans/s2.TIFF"}, ""}}},
    };
    for (const auto& row : rows) {
        const lumpda::ConversionPlan plan =
            lumpda::PlanConversions({row.input}, Options(row.target, true, row.outputFolder));
        EXPECT_EQ(Jobs(plan), row.jobs) << row.what;
        EXPECT_TRUE(plan.failures.empty()) << row.what;
        // The plan counts the PDA files its jobs read: 4 + 2 + 1 = 7 for the three documents, and
        // 7 again for seven PNG files of one page each. A plan that makes PDA files reads TIFF
        // files instead, so its count stays 0.
        int64_t pdaPages = 0;
        if (row.target != Target::Pda)
            for (const PlannedJob& job : row.jobs) pdaPages += static_cast<int64_t>(job.sources.size());
        EXPECT_EQ(plan.pdaPages, pdaPages) << row.what;
    }
}

TEST_F(Planning, NamesTheOutputsOfFilesAfterThemOrAsAsked)
{
    struct {
        const char* what;
        Target target;
        std::vector<std::string> inputs;
        std::string outputFolder;
        // When set, this wins over outputFolder, as the row with the folder "ignored" shows, and
        // it gives the job its title.
        std::string output;
        std::vector<PlannedJob> jobs;
    } const rows[] = {
        {"each file beside itself", Target::Png, {At("loose.pda"), At("archive/page2.pda")}, "", "",
         {{"loose.png", {"loose.pda"}, "loose"}, {"archive/page2.png", {"archive/page2.pda"}, "page2"}}},
        {"each file in the output folder, without its own folders", Target::Pdf,
         {At("archive/page2.pda"), "file://" + At("loose.pda")}, At("out"), "",
         {{"out/page2.pdf", {"archive/page2.pda"}, "page2"}, {"out/loose.pdf", {"loose.pda"}, "loose"}}},
        {"one document of every file, in the order given", Target::Tiff,
         {At("other.pda"), At("loose.pda"), At("archive/page10.pda"), At("archive/page2.pda")}, "", At("all.tif"),
         {{"all.tif", {"other.pda", "loose.pda", "archive/page10.pda", "archive/page2.pda"}, "all"}}},
        {"one file into a named output", Target::Png, {At("loose.pda")}, At("ignored"), At("named.png"),
         {{"named.png", {"loose.pda"}, "named"}}},
        {"a file that does not exist is planned, to fail when converted", Target::Pdf, {At("missing.pda")}, "", "",
         {{"missing.pdf", {"missing.pda"}, "missing"}}},
        {"a URL's output goes to the current folder", Target::Png, {"http://host/scans/p7.pda"}, "", "",
         {{"p7.png", {"http://host/scans/p7.pda"}, "p7"}}},
    };
    for (const auto& row : rows) {
        const lumpda::ConversionPlan plan =
            lumpda::PlanConversions(row.inputs, Options(row.target, false, row.outputFolder, row.output));
        // Files named one by one keep the order given, page10 before page2 in the third row;
        // natural sorting applies only to what a folder walk finds.
        EXPECT_EQ(Jobs(plan), row.jobs) << row.what;
        EXPECT_TRUE(plan.failures.empty()) << row.what;
    }
}

TEST_F(Planning, AFolderWithoutRecursionIsAFailureOfItsOwnAndTheFilesGoOn)
{
    const lumpda::ConversionPlan plan =
        lumpda::PlanConversions({At("archive"), At("loose.pda")}, Options(Target::Pdf, false));
    // The parentheses around the vector keep the preprocessor from splitting the macro's arguments
    // at the commas inside the braces.
    EXPECT_EQ(Jobs(plan), (std::vector<PlannedJob>{{"loose.pdf", {"loose.pda"}, "loose"}}));
    // Fatal, since the lines below read the first failure and would go past the end of an empty
    // list.
    ASSERT_EQ(plan.failures.size(), 1u);
    EXPECT_EQ(plan.failures[0].file, At("archive"));
    EXPECT_NE(plan.failures[0].what.find("folder"), std::string::npos) << plan.failures[0].what;
}

// Run as a user that folder permissions bind (nobody, when the tests run as
// root), in a child process: the plan goes on past the folder it cannot read.
TEST_F(Planning, AFolderThatCannotBeReadIsAFailureAndTheRestGoesOn)
{
    // The child may become another user, who must be able to pass through the test's folder;
    // otherwise the walk would fail there and not at "box 1".
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(At("archive/box 1").c_str(), 0), 0);
    // The change of user sets the real, effective and saved ids, so a process cannot take it back;
    // only a child can make it without binding the tests that follow.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Groups go first and the user id last, because a process that has given up root may no
        // longer change its groups. A user other than root skips all this, being bound by
        // permissions already.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                               setresuid(65534, 65534, 65534) != 0))
            _exit(2);
        const lumpda::ConversionPlan plan = lumpda::PlanConversions({At("archive")}, Options(Target::Pdf, true));
        // gtest's checks in the child would be recorded in the child's memory only, so it reports
        // by its exit status and prints the failures on stderr, which is unbuffered and loses
        // nothing at _exit.
        for (const lumpda::ConversionNote& failure : plan.failures) std::fprintf(stderr, "%s\n", failure.text().c_str());
        // The size checks come before the indexing they guard. The two jobs are archive.pdf and
        // archive/scans.pdf; the second shows that the walk went on after "box 1".
        const bool planned = plan.failures.size() == 1 && plan.failures[0].file == At("archive/box 1") &&
                             plan.failures[0].what.find("Permission denied") != std::string::npos &&
                             plan.jobs.size() == 2 && plan.jobs[1].output == At("archive/scans.pdf");
        // The child must not return into gtest, which would run the remaining tests a second time;
        // _exit also skips the exit handlers and buffers inherited from the parent.
        _exit(planned ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Restored before the next assertion can end the test, since a plain user can neither list nor
    // empty a folder of mode 0.
    chmod(At("archive/box 1").c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the child could not become another user; 1: the plan was not as expected";
}

// Such options throw and give no plan at all, unlike a bad input, which becomes an entry in the
// plan's failures while the other inputs go on.
TEST_F(Planning, RefusesOptionsThatCannotGoTogether)
{
    struct {
        const char* what;
        Target target;
        std::vector<std::string> inputs;
        bool recursive;
    } const rows[] = {
        {"one output for the documents of a folder", Target::Pdf, {At("archive")}, true},
        {"one PNG for two pages", Target::Png, {At("loose.pda"), At("other.pda")}, false},
        {"one PDA file for two TIFF files", Target::Pda, {At("archive/scans/s1.tif"), At("archive/scans/s2.TIFF")},
         false},
    };
    for (const auto& row : rows) {
        try {
            lumpda::PlanConversions(row.inputs, Options(row.target, row.recursive, "", At("one")));
            // Reached only when nothing was thrown. It is not fatal, so the remaining rows still
            // run.
            ADD_FAILURE() << row.what << " was planned";
        } catch (const lumpda::Error& refused) {
            EXPECT_EQ(refused.status(), ERR_INVALID_PARAMETER) << row.what;
        }
    }
}

// Only the output the user named (-o) is taken as it is; every other name
// is the plan's, below the folder the user chose, which WritePlannedOutput
// walks without following links.
TEST_F(Planning, TellsTheNamesTheUserGaveFromThoseItMade)
{
    struct {
        const char* what;
        Target target;
        std::vector<std::string> inputs;
        bool recursive;
        std::string outputFolder;
        std::string output;
        bool named;
        // The plan may end a root with a slash, as for "archive/", so the expected text has it
        // too.
        std::string root; // relative to the test's folder
    } const rows[] = {
        {"a tree under the output folder", Target::Pdf, {At("archive")}, true, At("out"), "", false, "out"},
        {"a tree beside itself", Target::Pdf, {At("archive")}, true, "", "", false, ""},
        {"a file in the output folder", Target::Png, {At("loose.pda")}, false, At("out"), "", false, "out"},
        {"a file beside itself", Target::Png, {At("archive/page2.pda")}, false, "", "", false, "archive/"},
        {"the one output named", Target::Png, {At("loose.pda")}, false, "", At("named.png"), true, ""},
    };
    for (const auto& row : rows) {
        const lumpda::ConversionPlan plan =
            lumpda::PlanConversions(row.inputs, Options(row.target, row.recursive, row.outputFolder, row.output));
        // Without a job the loop below would check nothing and the row would pass.
        ASSERT_FALSE(plan.jobs.empty()) << row.what;
        for (const lumpda::ConversionJob& job : plan.jobs) {
            EXPECT_EQ(job.outputNamed, row.named) << row.what;
            // The test's folder itself counts as "" here: Relative would leave its name whole, for
            // want of the slash at the end.
            const std::string root = job.outputRoot.empty() || job.outputRoot == dir_.path() ? "" : Relative(job.outputRoot);
            EXPECT_EQ(root, row.root) << row.what;
            // Each output must begin with its root; an empty root, as a named output may have,
            // meets this trivially.
            EXPECT_EQ(job.output.rfind(job.outputRoot, 0), 0u) << row.what << ": " << job.output;
        }
    }
}

// Inputs that would share an output give no job at all, whichever would
// have run first, and one failure that names the output and both.
TEST_F(Planning, InputsOfOneOutputGiveNoJobAndAFailureNamingBoth)
{
    // Differs from page2.pda only in the case of its extension, so both would become page2.png.
    std::ofstream(At("archive/page2.PDA")).close();
    const lumpda::ConversionPlan plan = lumpda::PlanConversions({At("archive")}, Options(Target::Png, true, At("out")));
    for (const lumpda::ConversionJob& job : plan.jobs) EXPECT_NE(Relative(job.output), "out/archive/page2.png");
    ASSERT_EQ(plan.failures.size(), 1u);
    // The failure is filed under the output that is not made; the sources appear only in its text.
    EXPECT_EQ(plan.failures[0].file, At("out/archive/page2.png"));
    EXPECT_EQ(plan.failures[0].what, "would be made from both " + At("archive/page2.PDA") + " and " +
                                         At("archive/page2.pda") + ", so none of them is converted");
    // Each PNG job has one source, so the count equals the number of jobs: the tree's 7 pages less
    // page2 make 6, and neither page2 file is counted.
    EXPECT_EQ(plan.pdaPages, static_cast<int64_t>(plan.jobs.size()));
}

} // namespace
