// pdatool to-tiff: the pages of PDA files as one TIFF, one directory per page,
// each strip holding the page's compressed bytes unchanged.
#include <vector>

#include "commands.h"
#include "job_runner.h"
#include "messages.h"
#include "output_file.h"
#include "pda_page_io.h"
#include "tiff_page_writer.h"

namespace {

std::string WriteTiff(int fd, const std::vector<PageImage>& pages)
{
    TiffHandle tiff = OpenTiffOnDescriptor(fd, "output", "w");
    if (!tiff) return "cannot write a TIFF (" + TakeTiffError() + ")";
    for (size_t i = 0; i < pages.size(); ++i) {
        std::string problem = WriteTiffPage(tiff.get(), pages[i]);
        if (!problem.empty()) return "page " + std::to_string(i + 1) + ": " + problem;
    }
    if (TIFFFlush(tiff.get()) != 1) return "cannot finish the TIFF (" + TakeTiffError() + ")";
    return "";
}

} // namespace

int RunToTiff(const Options& options)
{
    OutputFile output;
    if (std::string problem = output.Create(options.output, options.force); !problem.empty()) {
        std::fputs(Problem(options.output, problem).c_str(), stderr);
        return 1;
    }
    std::vector<PageImage> pages(options.inputs.size());
    bool ok = RunJobs(pages.size(), options.jobs, [&](size_t i) {
        JobResult result;
        if (PdaFailure failed = ReadPdaPage(options.inputs[i], pages[i])) {
            result.ok = false;
            result.messages = Problem(options.inputs[i], Describe(failed));
        }
        return result;
    });
    if (!ok) return 1;
    std::string problem = WriteTiff(output.descriptor(), pages);
    if (problem.empty()) problem = output.Commit();
    if (!problem.empty()) {
        std::fputs(Problem(options.output, problem).c_str(), stderr);
        return 1;
    }
    return 0;
}
