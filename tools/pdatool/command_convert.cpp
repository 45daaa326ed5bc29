// pdatool to-tiff, to-pdf, from-tiff and render: the library plans the
// outputs (one per input, one for all with -o, one per folder with -r) and
// converts each; pdatool runs the jobs at once, shows one progress bar for
// the whole batch, and reports what came of each.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "commands.h"
#include "job_runner.h"
#include "json_text.h"
#include "lumpda_batch.hpp"
#include "output_step.h"
#include "standard_input.h"

namespace {

constexpr int kExitUsage = 2;
const char* const kProgram = "pdatool: ";

// What came of the batch, for the summary line and the report.
class Tally {
public:
    void Count(const lumpda::ConversionResult& result, const std::string& output)
    {
        std::lock_guard<std::mutex> hold(lock_);
        switch (result.outcome) {
        case lumpda::ConversionResult::Outcome::Converted: ++converted_; break;
        case lumpda::ConversionResult::Outcome::Skipped: ++skipped_; break;
        case lumpda::ConversionResult::Outcome::Failed: ++failed_; break;
        }
        for (const lumpda::ConversionNote& failure : result.failures) failures_.push_back({output, failure});
    }

    void CountPlanFailure(const lumpda::ConversionNote& failure)
    {
        std::lock_guard<std::mutex> hold(lock_);
        ++failed_;
        failures_.push_back({"", failure});
    }

    std::string Summary() const
    {
        return std::string(kProgram) + std::to_string(converted_) + " converted, " + std::to_string(skipped_) +
               " skipped, " + std::to_string(failed_) + " failed\n";
    }

    std::string Json() const
    {
        std::string text = "{\"converted\": " + std::to_string(converted_) + ", \"skipped\": " +
                           std::to_string(skipped_) + ", \"failed\": " + std::to_string(failed_) + ",\n \"failures\": [";
        for (size_t i = 0; i < failures_.size(); ++i)
            text += std::string(i ? ",\n  " : "\n  ") + "{\"output\": " + JsonString(failures_[i].output) +
                    ", \"file\": " + JsonString(failures_[i].note.file) + ", \"message\": " +
                    JsonString(failures_[i].note.what) + "}";
        return text + (failures_.empty() ? "]}\n" : "\n ]}\n");
    }

private:
    struct Failure {
        std::string output; // the job's output, "" for an input that gave no job
        lumpda::ConversionNote note;
    };
    mutable std::mutex lock_;
    size_t converted_ = 0;
    size_t skipped_ = 0;
    size_t failed_ = 0;
    std::vector<Failure> failures_;
};

lumpda::ConversionOptions ConversionOptionsOf(const Options& options)
{
    lumpda::ConversionOptions conversion;
    conversion.replace = options.force;
    conversion.skipComplete = IsBatch(options);
    conversion.fit = options.lossy ? lumpda::Fit::Nearest : lumpda::Fit::Exact;
    conversion.scale = options.scale;
    if (!options.pages.empty()) conversion.pages = lumpda::PageSelection::Parse(options.pages);
    return conversion;
}

JobResult Reported(const lumpda::ConversionResult& result)
{
    JobResult job;
    job.ok = result.outcome != lumpda::ConversionResult::Outcome::Failed;
    for (const lumpda::ConversionNote& warning : result.warnings)
        job.messages += kProgram + warning.file + ": warning: " + warning.what + "\n";
    for (const lumpda::ConversionNote& failure : result.failures) job.messages += kProgram + failure.text() + "\n";
    return job;
}

bool WriteReport(const std::string& path, const Tally& tally)
{
    try {
        std::string text = tally.Json();
        auto write = [&](int fd) { WriteAll(fd, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, path); };
        if (path == kStandardOutputName) WriteOutputTo(STDOUT_FILENO, path, write);
        else WriteOutput(path, true, write);
        return true;
    } catch (const lumpda::Error& failure) {
        std::fprintf(stderr, "%s%s\n", kProgram, failure.what());
        return false;
    }
}

} // namespace

int RunConversion(const Options& options, lumpda::Target target)
{
    lumpda::ConversionPlan plan;
    try {
        plan = lumpda::PlanConversions(options.inputs, {target, options.recursive, options.outputDir, options.output});
    } catch (const lumpda::Error& failure) {
        std::fprintf(stderr, "%s%s\nTry 'pdatool --help'.\n", kProgram, failure.problem().c_str());
        return kExitUsage;
    }
    if (!options.pageName.empty() && plan.jobs.size() == 1) plan.jobs[0].pagePattern = options.pageName;
    Tally tally;
    for (const lumpda::ConversionNote& failure : plan.failures) {
        tally.CountPlanFailure(failure);
        std::fprintf(stderr, "%s%s\n", kProgram, failure.text().c_str());
    }
    ProgressBar bar(plan.jobs.size(), plan.pdaPages);
    lumpda::ConversionOptions conversion = ConversionOptionsOf(options);
    try {
        StandInForDash(options.inputs, conversion);
    } catch (const lumpda::Error& failure) {
        std::fprintf(stderr, "%s%s\n", kProgram, failure.what());
        return 1;
    }
    conversion.onPages = [&bar](int64_t pages) { bar.PagesDone(pages); };
    bool ok = RunJobs(
        plan.jobs.size(), options.jobs,
        [&](size_t i) {
            lumpda::ConversionResult result = lumpda::Convert(plan.jobs[i], conversion);
            tally.Count(result, plan.jobs[i].output);
            return Reported(result);
        },
        bar);
    ok = ok && plan.failures.empty();
    if (IsBatch(options)) {
        bar.Hide();
        std::fputs(tally.Summary().c_str(), stderr);
    }
    if (!options.report.empty()) ok = WriteReport(options.report, tally) && ok;
    return ok ? 0 : 1;
}
