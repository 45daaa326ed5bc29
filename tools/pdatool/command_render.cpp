// pdatool render: decodes a page and writes it as a PNG; a damaged page is
// drawn as far as it decodes, with a warning.
#include "bitmap.h"
#include "commands.h"
#include "job_runner.h"
#include "messages.h"
#include "output_file.h"
#include "output_names.h"
#include "page_decoding.h"
#include "pda_page_io.h"
#include "png_output.h"

int RunRender(const Options& options)
{
    bool ok = RunJobs(options.inputs.size(), options.jobs, [&](size_t i) {
        const std::string& name = options.inputs[i];
        const std::string target = options.output.empty() ? OutputNameFor(name, ".png") : options.output;
        JobResult result;
        OutputFile output;
        PageImage page;
        Bitmap pixels;
        std::string problem = output.Create(target, options.force);
        if (!problem.empty()) {
            result.ok = false;
            result.messages = Problem(target, problem);
            return result;
        }
        if (PdaFailure failed = ReadPdaPage(name, page)) problem = Describe(failed);
        if (problem.empty()) problem = DecodePage(page, pixels);
        if (problem.empty() && !pixels.damage.empty()) result.messages = Warning(name, DescribeDamage(pixels.damage));
        if (problem.empty()) problem = WritePng(pixels, options.scale, output.descriptor());
        if (!problem.empty()) {
            result.ok = false;
            result.messages = Problem(name, problem);
        } else if (problem = output.Commit(); !problem.empty()) {
            result.ok = false;
            result.messages = Problem(target, problem);
        }
        return result;
    });
    return ok ? 0 : 1;
}
