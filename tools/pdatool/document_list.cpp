#include "document_list.h"

#include <cstdio>

#include "lumpda_batch.hpp"
#include "messages.h"

std::vector<std::string> DocumentsToRead(const Options& options, bool& ok)
{
    ok = true;
    if (!options.recursive) return options.inputs;
    // The documents render would draw are the PDA files of the tree, one job each.
    lumpda::ConversionPlan plan = lumpda::PlanConversions(options.inputs, {lumpda::Target::Png, true, "", ""});
    for (const lumpda::ConversionNote& failure : plan.failures) {
        std::fputs(Problem(failure).c_str(), stderr);
        ok = false;
    }
    std::vector<std::string> documents;
    for (const lumpda::ConversionJob& job : plan.jobs) documents.push_back(job.sources.at(0));
    return documents;
}
