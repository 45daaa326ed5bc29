// pdatool info: the attributes and data of each page, as text or JSON.
#include <string>

#include "commands.h"
#include "display_name.h"
#include "driver_table.h"
#include "job_runner.h"
#include "json_text.h"
#include "messages.h"
#include "pda_page_io.h"

namespace {

std::string TextBlock(const std::string& name, const PageImage& page)
{
    const PageAttributes& a = page.attributes;
    return DisplayName(name) + ":\n" +
           "  compression  " + CompressionName(a.compression) + " (" + std::to_string(a.compression) + ")\n" +
           "  size         " + std::to_string(a.width) + " x " + std::to_string(a.length) + " pixels\n" +
           "  resolution   " + std::to_string(a.xResolution) + " x " + std::to_string(a.yResolution) + " dpi\n" +
           "  position     " + std::to_string(a.xPosition) + ", " + std::to_string(a.yPosition) + " pixels\n" +
           "  fill order   " + std::to_string(a.fillOrder) + "\n" +
           "  data         " + std::to_string(page.data.size()) + " bytes in " + std::to_string(page.chunkCount) +
           " chunks\n";
}

std::string Field(const char* key, long long value) { return std::string(", \"") + key + "\": " + std::to_string(value); }

std::string JsonObject(const std::string& name, const PageImage& page)
{
    const PageAttributes& a = page.attributes;
    return "  {\"file\": " + JsonString(DisplayName(name)) + Field("compression", a.compression) +
           ", \"compressionName\": " + JsonString(CompressionName(a.compression)) + Field("width", a.width) +
           Field("length", a.length) + Field("xResolution", a.xResolution) + Field("yResolution", a.yResolution) +
           Field("xPosition", a.xPosition) + Field("yPosition", a.yPosition) + Field("fillOrder", a.fillOrder) +
           Field("dataBytes", static_cast<long long>(page.data.size())) + Field("chunks", page.chunkCount) + "}";
}

std::string JsonError(const std::string& name, const PdaFailure& failure)
{
    return "  {\"file\": " + JsonString(DisplayName(name)) + ", \"error\": " + JsonString(StatusText(failure.status)) +
           ", \"message\": " + JsonString(Describe(failure)) + "}";
}

} // namespace

int RunInfo(const Options& options)
{
    if (options.json) std::fputs("[\n", stdout);
    bool ok = RunJobs(options.inputs.size(), options.jobs, [&](size_t i) {
        const std::string& name = options.inputs[i];
        std::string separator = options.json && i > 0 ? ",\n" : "";
        PageImage page;
        JobResult result;
        if (PdaFailure failed = ReadPdaPage(name, page)) {
            result.ok = false;
            result.messages = Problem(name, Describe(failed));
            if (options.json) result.out = separator + JsonError(name, failed);
            return result;
        }
        result.out = options.json ? separator + JsonObject(name, page) : TextBlock(name, page);
        return result;
    });
    if (options.json) std::fputs("\n]\n", stdout);
    return ok ? 0 : 1;
}
