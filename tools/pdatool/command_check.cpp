// pdatool check: reads every page to its end and decodes it a row at a time;
// data that decodes only with the decoder's warnings, or that goes on past
// the last row, counts as a problem.
// It ends with a summary line; -q leaves out the documents that are ok,
// --json gives one object per document.
#include <atomic>
#include <cstdio>

#include "commands.h"
#include "display_name.h"
#include "document_list.h"
#include "job_runner.h"
#include "messages.h"
#include "standard_input.h"

namespace {

// "" when the document reads and decodes whole, else what is wrong with it.
std::string ProblemOf(const std::string& name, std::string& status)
{
    try {
        lumpda::Document document = OpenNamedDocument(name);
        const std::vector<uint8_t> data = document.ReadData();
        std::string problem = lumpda::CheckPageData(document.attributes(), data);
        if (!problem.empty()) status = "ERR_BAD_FORMAT";
        return problem;
    } catch (const lumpda::Error& failure) {
        status = failure.statusName();
        return failure.description();
    }
}

std::string JsonResult(const std::string& name, const std::string& problem, const std::string& status)
{
    std::string text = "  {\"file\": " + lumpda::JsonString(DisplayName(name)) + ", \"ok\": " + (problem.empty() ? "true" : "false");
    if (!problem.empty()) text += ", \"error\": " + lumpda::JsonString(status) + ", \"message\": " + lumpda::JsonString(problem);
    return text + "}";
}

} // namespace

int RunCheck(const Options& options)
{
    bool listed = true;
    const std::vector<std::string> documents = DocumentsToRead(options, listed);
    std::atomic<size_t> failed{0};
    if (options.json) std::fputs("[\n", stdout);
    bool ok = RunJobs(documents.size(), options.jobs, [&](size_t i) {
        const std::string& name = documents[i];
        JobResult result;
        std::string status;
        std::string problem = ProblemOf(name, status);
        result.ok = problem.empty();
        if (!result.ok) {
            ++failed;
            result.messages = Problem(name, problem);
        }
        if (options.json) result.out = (i > 0 ? ",\n" : "") + JsonResult(name, problem, status);
        else if (result.ok && !options.quiet) result.out = DisplayName(name) + ": ok\n";
        return result;
    });
    if (options.json) std::fputs(documents.empty() ? "]\n" : "\n]\n", stdout);
    std::fprintf(stderr, "pdatool: %zu checked, %zu ok, %zu failed\n", documents.size(), documents.size() - failed,
                 failed.load());
    return ok && listed ? 0 : 1;
}
