// pdatool render: decodes a page a row at a time and writes it as a PNG; a
// damaged page is drawn as far as it decodes, with a warning.
#include "commands.h"
#include "job_runner.h"
#include "messages.h"
#include "output_file.h"
#include "output_names.h"
#include "png_output.h"

int RunRender(const Options& options)
{
    bool ok = RunJobs(options.inputs.size(), options.jobs, [&](size_t i) {
        const std::string& name = options.inputs[i];
        const std::string target = options.output.empty() ? OutputNameFor(name, ".png") : options.output;
        JobResult result;
        OutputFile output;
        if (std::string problem = output.Create(target, options.force); !problem.empty()) {
            result.ok = false;
            result.messages = Problem(target, problem);
            return result;
        }
        try {
            lumpda::RowDecoder rows = lumpda::Document(name).Rows();
            std::string problem = WritePng(rows, options.scale, output.descriptor());
            if (problem.empty() && !rows.damage().empty()) result.messages = Warning(name, DescribeDamage(rows.damage()));
            if (!problem.empty()) {
                result.ok = false;
                result.messages = Problem(name, problem);
            } else if (problem = output.Commit(); !problem.empty()) {
                result.ok = false;
                result.messages += Problem(target, problem);
            }
        } catch (const lumpda::Error& failure) {
            result.ok = false;
            result.messages = Problem(name, failure);
        }
        return result;
    });
    return ok ? 0 : 1;
}
