// What the conversions report states facts in words of their own, with no
// command line's options in them, and says of which kind each is, so that
// a program adds its own advice where the note says.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "library_fixtures.h"
#include "lumpda_batch.hpp"
#include "program_run.h"
#include "temp_dir.h"

namespace {

using lumpda::NoteKind;

// An option as a command line spells it: "--force", "-r", "(-O".
bool NamesAnOption(const std::string& text) { return std::regex_search(text, std::regex("(^|[ (;])--?[A-Za-z]")); }

// A job with a single source; the page selection and any output descriptor travel separately, in
// ConversionOptions.
lumpda::ConversionJob Job(lumpda::Target target, const std::string& source, const std::string& output)
{
    lumpda::ConversionJob job;
    job.target = target;
    job.sources = {source};
    job.output = output;
    return job;
}

lumpda::ConversionOptions Taking(const std::string& pages)
{
    lumpda::ConversionOptions options;
    options.pages = lumpda::PageSelection::Parse(pages);
    return options;
}

class ConversionNotes : public ::testing::Test {
protected:
    // The body runs before the members are destroyed, so the descriptor is closed while dir_ still
    // exists.
    ~ConversionNotes() override
    {
        if (descriptor_ >= 0) close(descriptor_);
    }

    // Options that write the output named `name` to a descriptor.
    lumpda::ConversionOptions ToDescriptor(const std::string& name)
    {
        // The fixture keeps one descriptor and closes it only at the end, so a test should call
        // this once. The file behind it is "descriptor", whatever name the options carry.
        descriptor_ = open(dir_.File("descriptor").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        lumpda::ConversionOptions options;
        options.output = {name, descriptor_};
        return options;
    }

    void SetUp() override
    {
        // The same bitmap becomes a one-page PDA and a TIFF at 250 dpi; two.tif gets two pages of
        // differing patterns, so that it has too many pages for one output and no page 3.
        const lumpda::Bitmap bitmap = PatternBitmap(64, 16);
        lumpda::WritePage(page_, G4Page(bitmap));
        WriteBilevelTiff(dir_.File("250dpi.tif"), bitmap, false, 250);
        pages_.push_back(G4Page(bitmap));
        pages_.push_back(G4Page(PatternBitmap(64, 16, 2)));
        lumpda::ExportTiff(dir_.File("two.tif"), pages_);
        // A fatal failure here keeps the test body from running without its folder.
        ASSERT_EQ(mkdir(dir_.File("folder").c_str(), 0700), 0);
    }

    // Runs a conversion that must fail with exactly one note. The checks are EXPECTs because a
    // fatal ASSERT cannot be used in a function that returns a value; an empty list yields a
    // default note, so front() is never called on an empty vector.
    lumpda::ConversionNote OnlyFailure(const lumpda::ConversionJob& job,
                                       const lumpda::ConversionOptions& options = lumpda::ConversionOptions())
    {
        lumpda::ConversionResult result = lumpda::Convert(job, options);
        EXPECT_EQ(result.outcome, lumpda::ConversionResult::Outcome::Failed);
        EXPECT_EQ(result.failures.size(), 1u);
        return result.failures.empty() ? lumpda::ConversionNote{} : result.failures.front();
    }

    TempDir dir_;
    // Its initialiser uses dir_, so dir_ must stay declared above it.
    const std::string page_ = dir_.File("page.pda");
    std::vector<lumpda::Page> pages_;
    int descriptor_ = -1;
};

struct NoteCase {
    const char* name;
    lumpda::ConversionNote note;
    NoteKind kind;
    const char* what;
    // The offset in what where a program inserts its advice: 6 in "exists (ERR_CREATE_FAILED)" is
    // just after "exists", before the status in brackets.
    size_t adviceAt;
};

void ExpectNote(const NoteCase& c)
{
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.note.kind, c.kind);
    EXPECT_EQ(c.note.what, c.what);
    // An adviceAt beyond the text means its end, so it is clamped to the length first: any value
    // from 11 up counts as 11 for "is a folder".
    EXPECT_EQ(std::min(c.note.adviceAt, c.note.what.size()), c.adviceAt);
    EXPECT_FALSE(NamesAnOption(c.note.what)) << c.note.what;
}

TEST_F(ConversionNotes, StateFactsOfTheirKind)
{
    // Must exist before the table below is built, because the conversions run inside its
    // initialisers.
    WriteFile(dir_.File("taken.pdf"), "keep me");
    // 1200 / 250 is 4.8, so no whole divisor gives this resolution.
    const std::string exact = "resolution 250 dpi is not 1200 divided by a whole number";

    const NoteCase cases[] = {
        {"existing_output", OnlyFailure(Job(lumpda::Target::Pdf, page_, dir_.File("taken.pdf"))), NoteKind::OutputExists,
         "exists (ERR_CREATE_FAILED)", 6},
        {"no_page_selected", OnlyFailure(Job(lumpda::Target::Pdf, page_, dir_.File("none.pdf")), Taking("2-")),
         NoteKind::NoPageSelected, "no page is selected for it (ERR_INVALID_PARAMETER)", 26},
        {"no_tiff_page_selected", OnlyFailure(Job(lumpda::Target::Pda, dir_.File("two.tif"), dir_.File("p.pda")), Taking("3")),
         NoteKind::NoPageSelected, "no page of it is selected (ERR_INVALID_PARAMETER)", 25},
        {"pages_for_one_output", OnlyFailure(Job(lumpda::Target::Pda, dir_.File("two.tif"), "-"), ToDescriptor("-")),
         NoteKind::PagesForOneOutput, "standard output (-) takes one page, and the TIFF has 2 (ERR_INVALID_PARAMETER)", 54},
    };
    for (const NoteCase& c : cases) ExpectNote(c);

    lumpda::ConversionNote inexact = OnlyFailure(Job(lumpda::Target::Pda, dir_.File("250dpi.tif"), dir_.File("250.pda")));
    EXPECT_EQ(inexact.kind, NoteKind::InexactValue);
    // Only the beginning is fixed, as rfind from position 0 matches nowhere else; the text may go
    // on after it.
    EXPECT_EQ(inexact.what.rfind(exact, 0), 0u) << inexact.what;
    EXPECT_GE(inexact.adviceAt, inexact.what.size()) << "advice goes at the end";
    EXPECT_FALSE(NamesAnOption(inexact.what)) << inexact.what;

    // A folder under default plan options is reported as a note in the plan, not thrown as the
    // refusals in the next test are.
    const lumpda::ConversionPlan plan = lumpda::PlanConversions({dir_.File("folder")}, lumpda::PlanOptions{});
    // Fatal, because failures[0] is read next.
    ASSERT_EQ(plan.failures.size(), 1u);
    ExpectNote({"folder_given", plan.failures[0], NoteKind::FolderGiven, "is a folder", 11});
}

// Refusals of options that cannot go together say so without a command
// line's words for them.
TEST_F(ConversionNotes, RefusalsOfOptionsNameNoOption)
{
    // Returns the problem text of the lumpda::Error that the call throws. A call that throws
    // nothing gives "no refusal", which then shows up as a mismatch in the comparisons below.
    const auto problemOf = [](const auto& refused) {
        try {
            refused();
        } catch (const lumpda::Error& failure) {
            return failure.problem();
        }
        return std::string("no refusal");
    };
    const std::string refusals[] = {
        problemOf([&] { lumpda::PlanConversions({dir_.File("folder")}, {.recursive = true, .outputFolder = "", .output = dir_.File("x.pdf")}); }),
        problemOf([&] { lumpda::PlanConversions({page_, page_}, {.target = lumpda::Target::Png, .outputFolder = "", .output = dir_.File("x.png")}); }),
        problemOf([] { lumpda::PageSelection::Parse("3-1"); }),
    };
    EXPECT_EQ(refusals[0], "one output cannot take the documents of folders: each is named after its folder");
    EXPECT_EQ(refusals[1], "one output takes one file; with several, each output is named after its input");
    EXPECT_EQ(refusals[2], "'3-1' is not a list of pages such as 1-3,5,8-");
    // The dashes in "1-3,5,8-" pass, since an option needs a dash at the start or after a space,
    // bracket or semicolon, and a letter behind it.
    for (const std::string& refusal : refusals) EXPECT_FALSE(NamesAnOption(refusal)) << refusal;
}

} // namespace
