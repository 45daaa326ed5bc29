// pdatool as people call it: exit statuses, messages that name the file and
// the status, outputs that are never overwritten or left half-written, many
// files per call, and the attribute checks of from-tiff.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bilevel_tiff.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace {

// Runs pdatool with whole argument lists and checks what a caller can see: the exit status, the
// text on both output streams and the files left behind. Most tests share the fixture Inputs,
// which fills a new folder with good and bad inputs, and its In method, which turns {NAME} in an
// argument into a path there. Outcomes and Attributes extend the fixture with tables of cases, one
// run of the test body for each row. The other tests run commands in sequence, where a later
// command reads what an earlier one wrote, so the order of their steps matters.
constexpr int kOk = 0;
// Also the status of a call in which some files succeed and one fails.
constexpr int kFileFailed = 1;
// Used where the command line itself is refused, as opposed to a file it names.
constexpr int kBadUsage = 2;
// Far more than any file or memory holds: the tool must find that out
// without trying to make room for it.
constexpr uint64_t kStripClaimedByDamage = uint64_t{1} << 62;

// Plain, case-sensitive substring search. An empty part is found in any text, so a case needs
// non-empty parts to check anything.
bool Mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A folder with the inputs the cases below refer to by name.
class Inputs : public ::testing::Test {
protected:
    // page.tif comes first because from-tiff and tiffcp both read it. A failed ASSERT here makes
    // gtest skip the test body, so no test runs on a half-filled folder.
    void SetUp() override
    {
        WriteSourceTiff(dir_.File("page.tif"), SourcePage{});
        // With no -o the output is named after the input and lands beside it. This is what makes
        // the page.pda that many cases read.
        ASSERT_EQ(Pdatool({"from-tiff", dir_.File("page.tif")}).exitStatus, kOk);
        SourcePage grey;
        grey.bitsPerSample = 8;
        WriteSourceTiff(dir_.File("grey.tif"), grey);
        // A Group 4 strip: libtiff mends the byte count of an uncompressed one itself.
        ASSERT_EQ(Tiffcp({"-8", "-c", "g4"}, dir_.File("page.tif"), dir_.File("strip-past-end.tif")).exitStatus, 0);
        // Has to follow tiffcp, which writes a correct byte count; this puts 2^62 in its place
        // while the strip data stays as it was.
        ASSERT_TRUE(SetStripByteCount(dir_.File("strip-past-end.tif"), kStripClaimedByDamage));
        // The text is a marker: Outcomes compares it after each case, and the --force test expects
        // it to be gone.
        WriteFile(dir_.File("taken.pda"), "keep me");
        // Not empty on purpose, so that it fails for its format and not for its length, which is
        // the part of empty.pda.
        WriteFile(dir_.File("not-pda.pda"), "hello\n");
        WriteFile(dir_.File("empty.pda"), "");
    }

    // Arguments with {NAME} replaced by the path of NAME in the folder.
    std::vector<std::string> In(std::vector<std::string> args) const
    {
        // args is a copy, so the case tables keep their placeholders.
        for (std::string& a : args) {
            size_t open = a.find('{');
            size_t close = a.find('}');
            if (open == std::string::npos || close == std::string::npos) continue;
            // Takes the text between the braces: "{tree/p1.pda}" gives tree/p1.pda, and "{}" gives
            // an empty name, which the cases use for the folder itself.
            std::string name(a.begin() + static_cast<ptrdiff_t>(open) + 1, a.begin() + static_cast<ptrdiff_t>(close));
            // The whole argument is replaced, so text outside the braces is lost. An option with
            // its value attached, like -O followed by a path, cannot be written this way.
            a = dir_.File(name);
        }
        return args;
    }

    // gtest builds a new fixture object for each test, so each test has its own folder and may
    // overwrite the inputs freely.
    TempDir dir_;
};

// One row of the table below. The arguments keep their {NAME} placeholders because the rows are
// built before any fixture, and so any folder, exists.
struct OutcomeCase {
    // Becomes part of the gtest test name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    std::vector<std::string> args;
    int exitStatus;
    std::vector<std::string> messageParts; // each must appear on standard error
};

// gtest finds this by argument type when it prints a parameter; without it the case would be shown
// as raw bytes.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

// Inputs already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class Outcomes : public Inputs, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(Outcomes, ExitStatusAndMessage)
{
    const OutcomeCase& c = GetParam();
    RunResult r = Pdatool(In(c.args));
    EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
    // The parts are looked for one by one, in no fixed order, so a row can leave out text that may
    // vary, such as a byte offset.
    for (const std::string& part : c.messageParts) EXPECT_TRUE(Mentions(r.err, part)) << part << "\n" << r.err;
    // Checked for every row, not just those that name taken.pda: no call without --force may touch
    // it.
    EXPECT_EQ(ReadFile(dir_.File("taken.pda")), "keep me");
}

// The status tells when a call is refused. "3-1" can never be a range, so it is bad usage; "2-" is
// a proper range that selects nothing from the one page of page.pda, so it counts as a failed
// file. Parts that end in a newline also fix where the message ends. The last argument builds the
// test name from the row's label, as in Pdatool/Outcomes.ExitStatusAndMessage/missing_pda.
INSTANTIATE_TEST_SUITE_P(
    Pdatool, Outcomes,
    ::testing::Values(
        OutcomeCase{"missing_pda", {"info", "{missing.pda}"}, kFileFailed, {"missing.pda: no such file (ERR_OPEN_FAILED: No such file or directory)"}},
        OutcomeCase{"not_a_pda", {"info", "{not-pda.pda}"}, kFileFailed, {"not-pda.pda: not a PDA document (bad record at byte ", "; ERR_BAD_FORMAT)"}},
        OutcomeCase{"empty_pda", {"check", "{empty.pda}"}, kFileFailed, {"empty.pda: is empty, not a PDA document (ERR_SHORT_READ)"}},
        OutcomeCase{"folder_as_pda", {"info", "{}"}, kFileFailed, {": is a folder, not a document (ERR_OPEN_FAILED: Is a directory)"}},
        OutcomeCase{"mem_name_to_the_driver", {"check", "mem://never-made.pda"}, kFileFailed,
                    {"pdatool: mem://never-made.pda: no such document in memory (ERR_OPEN_FAILED)\n"}},
        OutcomeCase{"tiff_by_url", {"from-tiff", "http://127.0.0.1:9/page.tif", "-o", "{page.pda}"}, kFileFailed,
                    {"http://127.0.0.1:9/page.tif: TIFF files are read from local paths or file:// names"}},
        OutcomeCase{"one_of_two_fails", {"info", "{missing.pda}", "{page.pda}"}, kFileFailed, {"missing.pda: "}},
        OutcomeCase{"grey_tiff", {"from-tiff", "{grey.tif}", "-o", "{grey.pda}"}, kFileFailed,
                    {"grey.tif: ", "not a bilevel image (8 bits per sample"}},
        OutcomeCase{"strip_past_end", {"from-tiff", "{strip-past-end.tif}", "-o", "{past.pda}"}, kFileFailed,
                    {"strip-past-end.tif: the file ends inside the strip"}},
        OutcomeCase{"missing_tiff", {"from-tiff", "{missing.tif}"}, kFileFailed, {"missing.tif: no such file (ERR_OPEN_FAILED: No such file or directory)\n"}},
        OutcomeCase{"output_exists", {"from-tiff", "{page.tif}", "-o", "{taken.pda}"}, kFileFailed,
                    {"taken.pda: exists; --force replaces it (ERR_CREATE_FAILED)\n"}},
        OutcomeCase{"to_tiff_output_exists", {"to-tiff", "{page.pda}", "-o", "{taken.pda}"}, kFileFailed,
                    {"taken.pda: exists"}},
        OutcomeCase{"output_under_a_file", {"to-tiff", "{page.pda}", "-o", "{page.pda/page.tif}"}, kFileFailed,
                    {"page.pda/page.tif: cannot make its folder (ERR_CREATE_FAILED: Not a directory)\n"}},
        OutcomeCase{"output_where_no_file_can_be", {"to-tiff", "{page.pda}", "-o", "/proc/page.tif"}, kFileFailed,
                    {"pdatool: /proc/page.tif: cannot create it (ERR_CREATE_FAILED: No such file or directory)\n"}},
        OutcomeCase{"no_command", {}, kBadUsage, {"no command given", "--help"}},
        OutcomeCase{"unknown_command", {"frobnicate", "{page.tif}"}, kBadUsage, {"unknown command 'frobnicate'"}},
        OutcomeCase{"unknown_option", {"info", "--colour", "{page.pda}"}, kBadUsage, {"unknown option --colour"}},
        OutcomeCase{"option_of_another_command", {"info", "--lossy", "{page.pda}"}, kBadUsage,
                    {"--lossy does not go with info"}},
        OutcomeCase{"folder_without_recursive", {"to-pdf", "{}"}, kFileFailed,
                    {": is a folder (-r converts the documents in it)"}},
        OutcomeCase{"output_with_output_dir", {"to-pdf", "{page.pda}", "-o", "{x.pdf}", "-O", "{}"}, kBadUsage,
                    {"-o and -O do not go together"}},
        OutcomeCase{"bad_pages", {"to-pdf", "--pages", "3-1", "{page.pda}"}, kBadUsage,
                    {"'3-1' is not a range from a page to a later one"}},
        OutcomeCase{"pages_select_none", {"to-pdf", "--pages", "2-", "{page.pda}", "-o", "{none.pdf}"}, kFileFailed,
                    {"none.pdf: no page is selected for it by --pages (ERR_INVALID_PARAMETER)\n"}},
        OutcomeCase{"output_for_folders", {"to-pdf", "-r", "{}", "-o", "{x.pdf}"}, kBadUsage,
                    {"pdatool: one output cannot take the documents of folders: each is named after its folder "
                     "(-O chooses where they go)\n"}},
        OutcomeCase{"page_name_with_other_conversion", {"from-tiff", "--page-name", "{p%s%d.pda}", "{page.tif}"},
                    kBadUsage, {"--page-name takes %d, %3d or %03d"}},
        OutcomeCase{"no_files", {"check"}, kBadUsage, {"needs at least one file"}},
        OutcomeCase{"bad_jobs", {"info", "-j", "0", "{page.pda}"}, kBadUsage, {"-j takes"}},
        OutcomeCase{"bad_scale", {"render", "--scale", "-1", "{page.pda}"}, kBadUsage, {"--scale takes"}},
        OutcomeCase{"page_name_without_number", {"from-tiff", "--page-name", "{p.pda}", "{page.tif}"}, kBadUsage,
                    {"exactly one %d"}},
        OutcomeCase{"output_to_a_url", {"from-tiff", "{page.tif}", "-o", "ftp://127.0.0.1:9/page.pda"}, kBadUsage,
                    {"outputs are local files (a path or a file:// name), not 'ftp://127.0.0.1:9/page.pda'"}},
        OutcomeCase{"output_to_memory", {"render", "{page.pda}", "-o", "mem://page.png"}, kBadUsage,
                    {"outputs are local files"}},
        OutcomeCase{"pages_to_a_url", {"from-tiff", "{page.tif}", "--page-name", "HTTPS://127.0.0.1:9/p%d.pda"},
                    kBadUsage, {"outputs are local files"}},
        OutcomeCase{"output_for_several", {"render", "{a.pda}", "{b.pda}", "-o", "{x.png}"}, kBadUsage,
                    {"-o names the output of one file"}}),
    [](const ::testing::TestParamInfo<OutcomeCase>& c) { return std::string(c.param.name); });

// Needs no input files, hence no fixture. Both texts are expected on standard output with status
// 0, as results and not as errors.
TEST(Pdatool, HelpAndVersion)
{
    RunResult help = Pdatool({"--help"});
    EXPECT_EQ(help.exitStatus, kOk);
    for (const char* command : {"info", "check", "to-tiff", "to-pdf", "from-tiff", "render", "--json", "--lossy", "-j", "-r",
                                "--output-dir", "--pages", "--report"})
        EXPECT_TRUE(Mentions(help.out, command)) << command;
    RunResult version = Pdatool({"--version"});
    EXPECT_EQ(version.exitStatus, kOk);
    // Fixes the major version only, so that minor releases do not break the test.
    EXPECT_TRUE(Mentions(version.out, "pdatool 1.")) << version.out;
}

// A failed conversion leaves neither an output nor a temporary file behind,
// even when the failure comes after some of it was written (page 2 of 2).
TEST_F(Inputs, FailureLeavesNoFile)
{
    // Taken once, before any command, so a file left by one command also fails the rows after it.
    // Both lists are sorted so that the order of the folder listing does not matter.
    std::vector<std::string> before = FolderEntries(dir_.path());
    std::sort(before.begin(), before.end());
    // In the two rows with two inputs the good page comes first and the bad file second, so the
    // failure arrives after the first input has been accepted.
    const std::vector<std::string> failing[] = {
        {"from-tiff", "{grey.tif}", "-o", "{grey.pda}"},
        {"to-tiff", "{page.pda}", "{not-pda.pda}", "-o", "{out.tif}"},
        {"to-pdf", "{page.pda}", "{not-pda.pda}", "-o", "{out.pdf}"},
        {"render", "{not-pda.pda}", "-o", "{out.png}"},
    };
    for (const std::vector<std::string>& args : failing) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        RunResult r = Pdatool(In(args));
        EXPECT_EQ(r.exitStatus, kFileFailed) << r.err;
        std::vector<std::string> after = FolderEntries(dir_.path());
        std::sort(after.begin(), after.end());
        // Compares names only, which is enough to show both a leftover output and a leftover
        // temporary file.
        EXPECT_EQ(after, before);
    }
}

// Several files on a terminal show a progress bar on standard error, cleared
// before each message and at the end; anywhere else only results are written.
TEST_F(Inputs, ProgressBarOnlyOnATerminal)
{
    // The same page is given twice and counts twice, which makes three documents. The bad one
    // comes last, so its message has to be written while a bar is in use.
    const std::vector<std::string> args = In({"check", "{page.pda}", "{page.pda}", "{not-pda.pda}"});
    // Bar, results and messages are all looked for in out here, since they share one terminal.
    RunResult terminal = PdatoolOnTerminal(args);
    EXPECT_EQ(terminal.exitStatus, kFileFailed);
    // Carriage return, then the terminal sequence that erases to the end of the line. Each bar
    // starts with it, so the loop below searches from bar + 1 to find the next one. If no clear
    // follows, find gives npos, the largest value, and the comparison fails; a last bar with no
    // newline after it only needs some clear.
    const std::string clear = "\r\033[K";
    // Thirty blank cells and 0/3: the bar is drawn before the first document is done.
    EXPECT_TRUE(Mentions(terminal.out, clear + "[" + std::string(30, ' ') + "] 0/3 documents")) << terminal.out;
    // Each bar drawn is cleared again before a line is written or the program ends.
    for (size_t bar = terminal.out.find(clear + "["); bar != std::string::npos;
         bar = terminal.out.find(clear + "[", bar + 1))
        EXPECT_LT(terminal.out.find(clear, bar + 1), terminal.out.find('\n', bar)) << terminal.out;
    EXPECT_TRUE(Mentions(terminal.out, "pdatool: " + dir_.File("not-pda.pda") + ": ")) << terminal.out;

    RunResult plain = Pdatool(args);
    EXPECT_EQ(plain.exitStatus, kFileFailed);
    // An exact match: one line per good document, duplicates included, and nothing on standard
    // output for the failed one.
    EXPECT_EQ(plain.out, dir_.File("page.pda") + ": ok\n" + dir_.File("page.pda") + ": ok\n");
    EXPECT_FALSE(Mentions(plain.err, "\r") || Mentions(plain.err, "\033")) << plain.err;
}

TEST_F(Inputs, ForceReplacesAnOutput)
{
    RunResult r = Pdatool(In({"from-tiff", "--force", "{page.tif}", "-o", "{taken.pda}"}));
    EXPECT_EQ(r.exitStatus, kOk) << r.err;
    EXPECT_NE(ReadFile(dir_.File("taken.pda")), "keep me");
    // Differing from the old text would also be true of a damaged file, so the new one is checked
    // as a document too.
    EXPECT_EQ(Pdatool(In({"check", "{taken.pda}"})).exitStatus, kOk);
}

// Short options together and values attached, as people type them at a
// shell: a batch run again with -rf replaces its output, -o- writes to
// standard output.
TEST_F(Inputs, BundledOptionsAndAttachedValues)
{
    // The folder holds just p1.pda, so the batch has one document to convert and its summary can
    // be matched exactly.
    ASSERT_EQ(mkdir(dir_.File("tree").c_str(), 0700), 0);
    ASSERT_EQ(Pdatool(In({"from-tiff", "{page.tif}", "-o", "{tree/p1.pda}"})).exitStatus, kOk);
    // A folder converted with -r and -O gives one PDF named after the folder. The test never makes
    // out itself, so pdatool has to.
    const std::string made = dir_.File("out/tree.pdf");
    // -rj2 means -r and -j 2. The path is joined to -O by hand because In would replace the whole
    // argument and drop the option.
    RunResult first = Pdatool({"to-pdf", "-rj2", dir_.File("tree"), "-O" + dir_.File("out")});
    ASSERT_EQ(first.exitStatus, kOk) << first.err;
    // Puts known text in the output, so that the PDF header found later can only come from the
    // second run.
    WriteFile(made, "stale");
    RunResult again = Pdatool(In({"to-pdf", "-rfj8", "{tree}", "-O", "{out}"}));
    EXPECT_EQ(again.exitStatus, kOk) << again.err;
    // "0 skipped" shows that the existing output did not hold the document back.
    EXPECT_TRUE(Mentions(again.err, "1 converted, 0 skipped, 0 failed")) << again.err;
    // rfind with position 0 tries only the start of the text, so this is a "starts with" test.
    EXPECT_EQ(ReadFile(made).rfind("%PDF-", 0), 0u);

    RunResult toStandardOutput = Pdatool(In({"to-pdf", "{tree/p1.pda}", "-o-"}));
    EXPECT_EQ(toStandardOutput.exitStatus, kOk) << toStandardOutput.err;
    EXPECT_EQ(toStandardOutput.out.rfind("%PDF-", 0), 0u);
    // The page count in the PDF's page tree: one document of one page went in.
    EXPECT_TRUE(Mentions(toStandardOutput.out, "/Count 1 "));
}

// Attributes a page header record cannot hold exactly are refused by name,
// and --lossy stores the nearest value with a warning.
struct AttributeCase {
    const char* name;
    SourcePage page;
    // Part of the error message when --lossy is not given.
    const char* refusal;
    // What must directly follow "warning: " when --lossy is given; often shorter than the refusal
    // because the two messages go on differently.
    const char* lossyWarning;
    // Part of what info prints for the stored file, which proves the value written and not just
    // the one announced.
    const char* lossyInfo;
};

// Three rows keep the image small. The position is in inches, so its pixels depend on the
// resolution: 0.001 inch at 300 dpi is 0.3 pixels.
SourcePage Page(float xDpi, float yDpi, uint32_t width = 301, float xInches = 0)
{
    SourcePage p;
    p.xResolution = xDpi;
    p.yResolution = yDpi;
    p.width = width;
    p.length = 3;
    p.xPosition = xInches;
    return p;
}

void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.name; }

class Attributes : public Inputs, public ::testing::WithParamInterface<AttributeCase> {};

// The same file is converted twice to the same name. The first run must leave no output, or the
// second, which has no --force, would fail because the file exists.
TEST_P(Attributes, RefusedUnlessLossy)
{
    const AttributeCase& c = GetParam();
    WriteSourceTiff(dir_.File("odd.tif"), c.page);
    RunResult refused = Pdatool(In({"from-tiff", "{odd.tif}", "-o", "{odd.pda}"}));
    EXPECT_EQ(refused.exitStatus, kFileFailed);
    EXPECT_TRUE(Mentions(refused.err, c.refusal)) << refused.err;
    EXPECT_TRUE(Mentions(refused.err, " (--lossy stores the nearest value)\n")) << refused.err;
    EXPECT_FALSE(FileExists(dir_.File("odd.pda")));

    RunResult lossy = Pdatool(In({"from-tiff", "--lossy", "{odd.tif}", "-o", "{odd.pda}"}));
    EXPECT_EQ(lossy.exitStatus, kOk) << lossy.err;
    EXPECT_TRUE(Mentions(lossy.err, std::string("warning: ") + c.lossyWarning)) << lossy.err;
    RunResult info = Pdatool(In({"info", "{odd.pda}"}));
    EXPECT_TRUE(Mentions(info.out, c.lossyInfo)) << info.out;
}

// Stored resolutions are 1200 divided by a whole number. 250 lies between 1200/4 = 300 and 1200/5
// = 240 and becomes 240; 171 becomes 1200/7 = 171.429; 204 by 98 becomes 1200/6 = 200 both ways,
// following x. A page with no resolution gets 300. A width of 30000 is too large at 300 dpi, so
// the page moves to the next finer step, 1200/3 = 400. The position of 0.3 pixels becomes 0.
INSTANTIATE_TEST_SUITE_P(
    FromTiff, Attributes,
    ::testing::Values(
        AttributeCase{"fax_standard_mode", Page(204, 98), "x resolution 204 and y resolution 98 dpi differ",
                      "x resolution 204", "resolution   200 x 200 dpi"},
        AttributeCase{"resolution_not_dividing", Page(250, 250), "resolution 250 dpi is not 1200 divided",
                      "resolution 250 dpi", "resolution   240 x 240 dpi"},
        AttributeCase{"whole_dpi_short_of_a_divisor", Page(171, 171), "resolution 171 dpi is not 1200 divided",
                      "resolution 171 dpi", "resolution   171.429 x 171.429 dpi"},
        AttributeCase{"no_resolution", Page(0, 0), "the image has no resolution in inches or centimetres",
                      "the image has no resolution", "resolution   300 x 300 dpi"},
        AttributeCase{"width_too_large", Page(300, 300, 30000), "width 30000 pixels does not fit at 300 dpi (at most 24999)",
                      "width 30000", "resolution   400 x 400 dpi"},
        AttributeCase{"position_between_pixels", Page(300, 300, 301, 0.001f), "x position 0.3 pixels is not a whole",
                      "x position", "position     0, 0 pixels"}),
    [](const ::testing::TestParamInfo<AttributeCase>& c) { return std::string(c.param.name); });

// A multi-page TIFF gives one PDA file per page; to-tiff puts them together again.
TEST_F(Inputs, MultiPageTiff)
{
    SourcePage second;
    // Another seed and width make the two pages differ, so pages in the wrong order would show in
    // the comparisons below.
    second.seed = 7;
    second.width = 200;
    WriteSourceTiff(dir_.File("second.tif"), second);
    ASSERT_EQ(RunProgram("tiffcp", In({"-c", "g4", "{page.tif}", "{second.tif}", "{both.tif}"})).exitStatus, 0);

    // With more than one page, -o gives the pattern: out.pda turns into out-1.pda and out-2.pda.
    EXPECT_EQ(Pdatool(In({"from-tiff", "{both.tif}", "-o", "{out.pda}"})).exitStatus, kOk);
    EXPECT_TRUE(FileExists(dir_.File("out-1.pda")));
    EXPECT_TRUE(FileExists(dir_.File("out-2.pda")));
    EXPECT_EQ(Pdatool(In({"from-tiff", "{both.tif}", "--page-name", "{p%d.pda}"})).exitStatus, kOk);
    RunResult toOneOutput = Pdatool(In({"from-tiff", "{both.tif}", "-o", "-"}));
    EXPECT_EQ(toOneOutput.exitStatus, kFileFailed);
    EXPECT_TRUE(Mentions(toOneOutput.err, "both.tif: standard output (-) takes one page, and the TIFF has 2 "
                                          "(--page-name names files for them) (ERR_INVALID_PARAMETER)\n"))
        << toOneOutput.err;
    // The way a file gets its name must not change its bytes.
    EXPECT_EQ(ReadFile(dir_.File("p2.pda")), ReadFile(dir_.File("out-2.pda")));

    EXPECT_EQ(Pdatool(In({"to-tiff", "{out-1.pda}", "{out-2.pda}", "-o", "{again.tif}"})).exitStatus, kOk);
    // Fatal on purpose, because the loop after it reads both pages.
    ASSERT_EQ(DirectoryCount(dir_.File("again.tif")), 2);
    for (int page : {0, 1})
        EXPECT_TRUE(BlackPixels(dir_.File("again.tif"), page) == BlackPixels(dir_.File("both.tif"), page)) << page;
}

// A multi-page TIFF with a page that cannot be stored converts the others,
// reports the refused page and fails.
TEST_F(Inputs, MultiPageTiffWithARefusedPage)
{
    // Group 4 holds bilevel images only, so the pages are joined uncompressed to let the grey one
    // in between.
    ASSERT_EQ(RunProgram("tiffcp", In({"-c", "none", "{page.tif}", "{grey.tif}", "{page.tif}", "{mixed.tif}"})).exitStatus, 0);
    RunResult r = Pdatool(In({"from-tiff", "{mixed.tif}", "-o", "{mixed.pda}"}));
    // One refused page is enough to fail the call, although two files are written.
    EXPECT_EQ(r.exitStatus, kFileFailed);
    EXPECT_TRUE(Mentions(r.err, "mixed.tif: page 2: not a bilevel image (8 bits per sample")) << r.err;
    EXPECT_TRUE(FileExists(dir_.File("mixed-1.pda")));
    // Numbers follow the page's place in the TIFF, so the refused page leaves a gap and the third
    // page is still mixed-3.
    EXPECT_FALSE(FileExists(dir_.File("mixed-2.pda")));
    // Pages 1 and 3 are copies of the same page, so equal files show that the refusal between them
    // had no effect on what came after.
    EXPECT_EQ(ReadFile(dir_.File("mixed-3.pda")), ReadFile(dir_.File("mixed-1.pda")));
    EXPECT_EQ(Pdatool(In({"check", "{mixed-1.pda}", "{mixed-3.pda}"})).exitStatus, kOk);
}

// Names made from patterns and inputs: --page-name with a printf width, and
// to-tiff without -o naming each output after its input.
TEST_F(Inputs, OutputNames)
{
    ASSERT_EQ(RunProgram("tiffcp", In({"-c", "g4", "{page.tif}", "{page.tif}", "{two.tif}"})).exitStatus, 0);
    EXPECT_EQ(Pdatool(In({"from-tiff", "{two.tif}", "--page-name", "{scan %03d.pda}"})).exitStatus, kOk);
    // %2d pads with a space and %% stands for one percent sign, so page 1 becomes "p 1-100%.pda".
    EXPECT_EQ(Pdatool(In({"from-tiff", "{two.tif}", "--page-name", "{p%2d-100%%.pda}"})).exitStatus, kOk);
    // The suffix is the page's number in the TIFF, not a count of files written: page 2 alone
    // gives second-2.pda.
    EXPECT_EQ(Pdatool(In({"from-tiff", "{two.tif}", "--pages", "2", "-o", "{second.pda}"})).exitStatus, kOk);
    for (const char* made : {"scan 001.pda", "scan 002.pda", "p 1-100%.pda", "p 2-100%.pda", "second-2.pda"})
        EXPECT_TRUE(FileExists(dir_.File(made))) << made;
    EXPECT_FALSE(FileExists(dir_.File("second-1.pda")));

    RunResult r = Pdatool(In({"to-tiff", "{scan 001.pda}", "{scan 002.pda}"}));
    EXPECT_EQ(r.exitStatus, kOk) << r.err;
    // One page in each file shows that without -o the inputs are converted separately, not joined
    // as in MultiPageTiff.
    EXPECT_EQ(DirectoryCount(dir_.File("scan 001.tif")), 1);
    EXPECT_EQ(DirectoryCount(dir_.File("scan 002.tif")), 1);
}

// Many files at once print as one at a time does, in the order given.
TEST_F(Inputs, JobsKeepTheOrder)
{
    std::vector<std::string> args = {"info", "--json"};
    uint32_t width = 100;
    for (const std::string name : {"p1", "p2", "p3", "p4", "p5", "p6"}) {
        SourcePage p;
        // Raised before use, so p1 to p6 have widths 101 to 106, and a width in the output tells
        // which file it belongs to.
        p.width = ++width;
        WriteSourceTiff(dir_.File(name + ".tif"), p);
        ASSERT_EQ(Pdatool({"from-tiff", dir_.File(name + ".tif")}).exitStatus, kOk);
        args.push_back(dir_.File(name + ".pda"));
    }
    // Adds a failure at the end, so that error entries are compared between the two runs as well.
    args.push_back(dir_.File("missing.pda"));
    RunResult one = Pdatool(args);
    // Inserted right after the command, and only once the first run is done, so both runs get the
    // same files in the same order.
    args.insert(args.begin() + 1, {"-j", "4"});
    RunResult four = Pdatool(args);
    EXPECT_EQ(one.exitStatus, kFileFailed);
    EXPECT_EQ(four.exitStatus, kFileFailed);
    // Byte for byte, while the comparison of widths below shows that the shared order is the one
    // given.
    EXPECT_EQ(four.out, one.out);
    EXPECT_TRUE(Mentions(one.out, "\"width\": 101")) << one.out;
    EXPECT_TRUE(Mentions(one.out, "\"error\": \"ERR_OPEN_FAILED\"")) << one.out;
    EXPECT_LT(one.out.find("\"width\": 101"), one.out.find("\"width\": 106"));
}

// check reads the page to its end: a file cut inside its data fails.
TEST_F(Inputs, CheckFindsACutFile)
{
    ASSERT_EQ(Pdatool(In({"from-tiff", "{page.tif}", "-o", "{whole.pda}"})).exitStatus, kOk);
    std::string bytes = ReadFile(dir_.File("whole.pda"));
    // Half the size, rounded down; the message below must name this same number of bytes.
    WriteFile(dir_.File("cut.pda"), bytes.substr(0, bytes.size() / 2));
    RunResult whole = Pdatool(In({"check", "{whole.pda}"}));
    // The control: the uncut file passes, so the failure of the other comes from the cut alone.
    EXPECT_EQ(whole.exitStatus, kOk) << whole.err;
    EXPECT_TRUE(Mentions(whole.out, "whole.pda: ok"));
    RunResult cut = Pdatool(In({"check", "{cut.pda}"}));
    EXPECT_EQ(cut.exitStatus, kFileFailed);
    EXPECT_TRUE(Mentions(cut.err, "cut.pda: the document is cut short (it ends after " + std::to_string(bytes.size() / 2) +
                                  " bytes, inside the page data; ERR_SHORT_READ)")) << cut.err;
}

} // namespace
