// pdatool to-tiff, to-pdf, from-tiff and render: the library plans the
// outputs (one per input, one for all with -o, one per folder with -r) and
// converts each; pdatool runs the jobs at once, shows one progress bar for
// the whole batch, and reports what came of each.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "commands.h"
#include "advice.h"
#include "job_runner.h"
#include "lumpda_batch.hpp"
#include "messages.h"
#include "output_step.h"
#include "standard_input.h"

namespace {

constexpr int kExitUsage = 2;
const char* const kProgram = "pdatool: ";

// What came of the batch, for the summary line and the report.
class Tally {
public:
    // The result of job `job` of the plan; the report lists failures in the
    // order of the jobs, whichever finished first.
    void Count(size_t job, const lumpda::ConversionResult& result, const std::string& output)
    {
        std::lock_guard<std::mutex> hold(lock_);
        switch (result.outcome) {
        case lumpda::ConversionResult::Outcome::Converted: ++converted_; break;
        case lumpda::ConversionResult::Outcome::Skipped: ++skipped_; break;
        case lumpda::ConversionResult::Outcome::Failed: ++failed_; break;
        }
        for (const lumpda::ConversionNote& failure : result.failures) failures_.push_back({job + 1, output, failure});
    }

    void CountPlanFailure(const lumpda::ConversionNote& failure)
    {
        std::lock_guard<std::mutex> hold(lock_);
        ++failed_;
        failures_.push_back({0, "", failure});
    }

    std::string Summary() const
    {
        return std::string(kProgram) + std::to_string(converted_) + " converted, " + std::to_string(skipped_) +
               " skipped, " + std::to_string(failed_) + " failed\n";
    }

    std::string Json()
    {
        std::stable_sort(failures_.begin(), failures_.end(),
                         [](const Failure& a, const Failure& b) { return a.order < b.order; });
        std::string text = "{\"converted\": " + std::to_string(converted_) + ", \"skipped\": " +
                           std::to_string(skipped_) + ", \"failed\": " + std::to_string(failed_) + ",\n \"failures\": [";
        for (size_t i = 0; i < failures_.size(); ++i)
            text += std::string(i ? ",\n  " : "\n  ") + "{\"output\": " + lumpda::JsonString(failures_[i].output) +
                    ", \"file\": " + lumpda::JsonString(failures_[i].note.file) + ", \"message\": " +
                    lumpda::JsonString(AdvisedText(failures_[i].note)) + "}";
        return text + (failures_.empty() ? "]}\n" : "\n ]}\n");
    }

private:
    struct Failure {
        size_t order; // 0 for an input that gave no job, else the job's number from 1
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
    conversion.verify = options.verify;
    if (!options.pages.empty()) conversion.pages = lumpda::PageSelection::Parse(options.pages);
    return conversion;
}

// Pages whose data does not decode whole fail their job where --verify asks
// for it, and always for render, whose picture shows what decodes, not the
// page; elsewhere they are warnings. Either way the output stays: its bytes
// are the page's.
void WeighDamage(lumpda::ConversionResult& result, bool damageFails)
{
    std::vector<lumpda::ConversionNote>& into = damageFails ? result.failures : result.warnings;
    into.insert(into.end(), result.damaged.begin(), result.damaged.end());
    if (damageFails && !result.damaged.empty()) result.outcome = lumpda::ConversionResult::Outcome::Failed;
    result.damaged.clear();
}

JobResult Reported(const lumpda::ConversionResult& result)
{
    JobResult job;
    job.ok = result.outcome != lumpda::ConversionResult::Outcome::Failed;
    for (const lumpda::ConversionNote& warning : result.warnings) job.messages += Warning(warning);
    for (const lumpda::ConversionNote& failure : result.failures) job.messages += Problem(failure);
    return job;
}

bool WriteReport(const std::string& path, Tally& tally)
{
    try {
        std::string text = tally.Json();
        auto write = [&](int fd) { WriteAll(fd, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, path); };
        if (path == kStandardOutputName) WriteOutputTo(STDOUT_FILENO, path, write);
        else WriteOutput(path, true, write);
        return true;
    } catch (const lumpda::Error& failure) {
        std::fputs(Message(failure.what()).c_str(), stderr);
        return false;
    }
}

// --page-name's names go under -O, as every output named after its source
// does; an absolute pattern goes where it says.
std::string PagePatternUnder(const std::string& outputFolder, const std::string& pattern)
{
    if (outputFolder.empty() || pattern.front() == '/') return pattern;
    return outputFolder.back() == '/' ? outputFolder + pattern : outputFolder + "/" + pattern;
}

} // namespace

int RunConversion(const Options& options, lumpda::Target target, const lumpda::PageTextOutputs& pageText)
{
    lumpda::ConversionPlan plan;
    try {
        plan = lumpda::PlanConversions(options.inputs, {target, options.recursive, options.outputDir, options.output});
    } catch (const lumpda::Error& failure) {
        std::fputs((Message(failure.problem() + PlanAdvice()) + "Try 'pdatool --help'.\n").c_str(), stderr);
        return kExitUsage;
    }
    if (!options.pageName.empty() && plan.jobs.size() == 1)
        plan.jobs[0].pagePattern = PagePatternUnder(options.outputDir, options.pageName);
    Tally tally;
    for (const lumpda::ConversionNote& failure : plan.failures) {
        tally.CountPlanFailure(failure);
        std::fputs(Problem(failure).c_str(), stderr);
    }
    ProgressBar bar(plan.jobs.size(), plan.pdaPages);
    lumpda::ConversionOptions conversion = ConversionOptionsOf(options);
    try {
        StandInForDash(options.inputs, conversion);
    } catch (const lumpda::Error& failure) {
        std::fputs(Message(failure.what()).c_str(), stderr);
        return 1;
    }
    conversion.onPages = [&bar](int64_t pages) { bar.PagesDone(pages); };
    conversion.pageText = pageText;
    bool ok = RunJobs(
        plan.jobs.size(), options.jobs,
        [&](size_t i) {
            lumpda::ConversionResult result = lumpda::Convert(plan.jobs[i], conversion);
            WeighDamage(result, options.verify || target == lumpda::Target::Png);
            tally.Count(i, result, plan.jobs[i].output);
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
