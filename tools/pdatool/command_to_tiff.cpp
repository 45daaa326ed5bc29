// pdatool to-tiff: the pages of PDA files as one TIFF, one directory per page,
// each strip holding the page's compressed bytes unchanged.
#include <vector>

#include "commands.h"
#include "job_runner.h"
#include "messages.h"
#include "output_file.h"
#include "tiff_conversion.h"

int RunToTiff(const Options& options)
{
    OutputFile output;
    if (std::string problem = output.Create(options.output, options.force); !problem.empty()) {
        std::fputs(Problem(options.output, problem).c_str(), stderr);
        return 1;
    }
    std::vector<lumpda::Page> pages(options.inputs.size());
    bool ok = RunJobs(pages.size(), options.jobs, [&](size_t i) {
        JobResult result;
        try {
            pages[i] = lumpda::Document(options.inputs[i]).ReadPage();
        } catch (const lumpda::Error& failure) {
            result.ok = false;
            result.messages = Problem(options.inputs[i], failure);
        }
        return result;
    });
    if (!ok) return 1;
    std::string problem = WriteTiffTo(output.descriptor(), pages);
    if (problem.empty()) problem = output.Commit();
    if (!problem.empty()) {
        std::fputs(Problem(options.output, problem).c_str(), stderr);
        return 1;
    }
    return 0;
}
