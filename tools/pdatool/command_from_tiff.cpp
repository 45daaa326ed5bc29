// pdatool from-tiff: each page of a bilevel TIFF as a PDA file, all of them
// or, when any page fails, none.
#include <memory>
#include <vector>

#include "commands.h"
#include "job_runner.h"
#include "messages.h"
#include "output_file.h"
#include "output_names.h"
#include "page_writing.h"

namespace {

// With --page-name the pattern names even a single page, and -o is not looked at. Otherwise one
// page takes the -o name, or the input's name with .pda, as it stands; several pages turn that
// name into a pattern, filled in with n, which counts from 1.
std::string OutputName(const Options& options, const std::string& input, int n, int pages)
{
    if (!options.pageName.empty()) return NameOfPage(options.pageName, n);
    std::string single = options.output.empty() ? OutputNameFor(input, ".pda") : options.output;
    return pages > 1 ? NameOfPage(PagePatternFor(single), n) : single;
}

// Takes the result by value and appends to its messages, so warnings gathered from earlier pages
// are still reported beside the failure.
JobResult Fail(JobResult result, const std::string& message)
{
    result.ok = false;
    result.messages += message;
    return result;
}

} // namespace

// Works in passes over the whole TIFF: import every page, create every output, write every page,
// then commit. Any failure in the first three returns before the first Commit.
JobResult ConvertTiff(const Options& options, const std::string& input)
{
    const lumpda::Fit fit = options.lossy ? lumpda::Fit::Nearest : lumpda::Fit::Exact;
    JobResult result;
    std::vector<lumpda::ImportedPage> pages;
    try {
        pages = lumpda::ImportTiff(input, fit);
    } catch (const lumpda::Error& failure) {
        // A value the page cannot hold exactly, which --lossy would change.
        if (failure.status() == ERR_INVALID_PARAMETER && failure.reason().empty())
            return Fail(result, Problem(input, failure.problem() + " (--lossy stores the nearest value)"));
        // For these two statuses the problem text goes out alone; any other failure, including an
        // invalid parameter that carries a reason, adds the reason in brackets.
        if (failure.status() == ERR_NOT_SUPPORTED || failure.status() == ERR_BAD_FORMAT)
            return Fail(result, Problem(input, failure.problem()));
        return Fail(result, Problem(input, failure.problem() + " (" + failure.reason() + ")"));
    }
    const int count = static_cast<int>(pages.size());
    if (count > 1 && options.output == kStandardOutputName)
        return Fail(result, Problem(input, "standard output (-) takes one page, and the TIFF has " +
                                               std::to_string(count) + " (--page-name names files for them)"));
    // Both vectors run parallel to pages, so page n is at index n - 1 in each; the names are kept
    // for the messages of a failed Commit.
    std::vector<std::unique_ptr<OutputFile>> outputs;
    std::vector<std::string> names;
    for (int n = 1; n <= count; ++n) {
        names.push_back(OutputName(options, input, n, count));
        outputs.push_back(std::make_unique<OutputFile>());
        // Creating all outputs first means a name that cannot be used stops the job before any
        // page is written.
        if (std::string problem = outputs.back()->Create(names.back(), options.force); !problem.empty())
            return Fail(result, Problem(names.back(), problem));
    }
    for (int n = 1; n <= count; ++n) {
        const lumpda::ImportedPage& page = pages[n - 1];
        // Added before the write, so a page's warnings are shown even when writing it fails.
        for (const std::string& warning : page.warnings) result.messages += Warning(input, warning);
        try {
            WriteDocumentTo(outputs[n - 1]->descriptor(), input, page.page.attributes, page.page.data);
        } catch (const lumpda::Error& failure) {
            return Fail(result, Problem(input, (count > 1 ? "page " + std::to_string(n) + ": " : "") + Describe(failure)));
        }
    }
    for (int n = 1; n <= count; ++n)
        if (std::string problem = outputs[n - 1]->Commit(); !problem.empty())
            return Fail(result, Problem(names[n - 1], problem));
    return result;
}

// Each input TIFF is one job: -j spreads the files, while the pages inside a file are handled one
// after the other.
int RunFromTiff(const Options& options)
{
    bool ok = RunJobs(options.inputs.size(), options.jobs,
                      [&](size_t i) { return ConvertTiff(options, options.inputs[i]); });
    return ok ? 0 : 1;
}
