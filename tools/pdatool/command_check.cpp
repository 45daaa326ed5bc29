// pdatool check: reads every page to its end and decodes it; data that
// decodes only with the decoder's warnings counts as a problem.
#include "bitmap.h"
#include "commands.h"
#include "display_name.h"
#include "job_runner.h"
#include "messages.h"
#include "page_decoding.h"
#include "pda_page_io.h"

int RunCheck(const Options& options)
{
    bool ok = RunJobs(options.inputs.size(), options.jobs, [&](size_t i) {
        const std::string& name = options.inputs[i];
        JobResult result;
        PageImage page;
        Bitmap pixels;
        std::string problem;
        if (PdaFailure failed = ReadPdaPage(name, page)) problem = Describe(failed);
        else problem = DecodePage(page, pixels);
        if (problem.empty() && !pixels.damage.empty()) problem = DescribeDamage(pixels.damage);
        if (problem.empty()) {
            result.out = DisplayName(name) + ": ok\n";
        } else {
            result.ok = false;
            result.messages = Problem(name, problem);
        }
        return result;
    });
    return ok ? 0 : 1;
}
