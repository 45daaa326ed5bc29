// pdatool check: reads every page to its end and decodes it a row at a time;
// data that decodes only with the decoder's warnings counts as a problem.
#include "commands.h"
#include "display_name.h"
#include "job_runner.h"
#include "messages.h"

int RunCheck(const Options& options)
{
    bool ok = RunJobs(options.inputs.size(), options.jobs, [&](size_t i) {
        const std::string& name = options.inputs[i];
        JobResult result;
        try {
            lumpda::RowDecoder rows = lumpda::Document(name).Rows();
            for (std::vector<uint8_t> row(rows.rowBytes()); rows.Next(row);) {
            }
            if (rows.damage().empty()) {
                result.out = DisplayName(name) + ": ok\n";
                return result;
            }
            result.messages = Problem(name, DescribeDamage(rows.damage()));
        } catch (const lumpda::Error& failure) {
            result.messages = Problem(name, failure);
        }
        result.ok = false;
        return result;
    });
    return ok ? 0 : 1;
}
