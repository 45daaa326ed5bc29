// pdatool info: the attributes and data of each page, as text or JSON.
#include <cstdio>
#include <string>

#include "commands.h"
#include "display_name.h"
#include "document_list.h"
#include "job_runner.h"
#include "messages.h"
#include "standard_input.h"

namespace {

// What info shows of one document.
struct PageFacts {
    lumpda::PageAttributes attributes;
    uint64_t dataBytes = 0;
    // Negative where the count is not known: the text form then leaves it out, the JSON form
    // prints the number as it is.
    int32_t chunks = 0;
};

// The resolution in whole dots per inch, as the driver reports it.
int32_t WholeDpi(const lumpda::PageAttributes& a) { return lumpda::kUnitsPerInch / a.resolution.divisor(); }

// Six significant digits, printed into the JSON as a bare number: 1200/17 dpi gives 70.5882, and
// 300 stays 300.
std::string ExactDpi(const lumpda::PageAttributes& a)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", a.resolution.dpi());
    return text;
}

// The exact resolution to three decimals, without trailing zeros: "300", "70.588", "171.429".
std::string ShownDpi(const lumpda::PageAttributes& a)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", a.resolution.dpi());
    std::string shown = text;
    // The decimal point stops the search, so zeros of the whole part survive: "300.000" becomes
    // "300." and the next step drops the point, while "70.500" becomes "70.5".
    shown.erase(shown.find_last_not_of('0') + 1);
    if (shown.back() == '.') shown.pop_back();
    return shown;
}

// " in 3 chunks"; nothing where the count is not known (a first record in
// another layout than the driver writes).
std::string ChunksText(int32_t chunks)
{
    if (chunks < 0) return "";
    return " in " + std::to_string(chunks) + (chunks == 1 ? " chunk" : " chunks");
}

// The format has one resolution for both directions, which is why the same value is printed twice.
std::string TextBlock(const std::string& name, const PageFacts& page)
{
    const lumpda::PageAttributes& a = page.attributes;
    const auto compression = static_cast<int32_t>(a.compression);
    return DisplayName(name) + ":\n" +
           "  compression  " + lumpda::CompressionName(a.compression) + " (" + std::to_string(compression) + ")\n" +
           "  size         " + std::to_string(a.width) + " x " + std::to_string(a.length) + " pixels\n" +
           "  resolution   " + ShownDpi(a) + " x " + ShownDpi(a) + " dpi\n" +
           "  position     " + std::to_string(a.xPosition) + ", " + std::to_string(a.yPosition) + " pixels\n" +
           "  fill order   " + std::to_string(a.fillOrder) + "\n" +
           "  data         " + std::to_string(page.dataBytes) + " bytes" + ChunksText(page.chunks) + "\n";
}

// Begins with a comma, so it can only follow another member; the objects here open with "file" for
// that reason.
std::string Field(const char* key, long long value) { return std::string(", \"") + key + "\": " + std::to_string(value); }

// xResolution and yResolution drop the fraction, so a page of 70.588 dpi shows 70 there; "dpi"
// keeps the fraction. The object ends without a newline because RunInfo writes what goes between
// objects.
std::string JsonObject(const std::string& name, const PageFacts& page)
{
    const lumpda::PageAttributes& a = page.attributes;
    return "  {\"file\": " + lumpda::JsonString(DisplayName(name)) + Field("compression", static_cast<int32_t>(a.compression)) +
           ", \"compressionName\": " + lumpda::JsonString(lumpda::CompressionName(a.compression)) + Field("width", a.width) +
           Field("length", a.length) + Field("xResolution", WholeDpi(a)) + Field("yResolution", WholeDpi(a)) +
           Field("divisor", a.resolution.divisor()) + ", \"dpi\": " + ExactDpi(a) + Field("xPosition", a.xPosition) +
           Field("yPosition", a.yPosition) + Field("fillOrder", a.fillOrder) +
           Field("dataBytes", static_cast<long long>(page.dataBytes)) + Field("chunks", page.chunks) + "}";
}

// Shares the "file" key with JsonObject, and a script can tell a failed document by its "error"
// key.
std::string JsonError(const std::string& name, const lumpda::Error& failure)
{
    return "  {\"file\": " + lumpda::JsonString(DisplayName(name)) + ", \"error\": " + lumpda::JsonString(failure.statusName()) +
           ", \"message\": " + lumpda::JsonString(failure.description()) + "}";
}

} // namespace

int RunInfo(const Options& options)
{
    if (options.json) std::fputs("[\n", stdout);
    bool listed = true;
    const std::vector<std::string> documents = DocumentsToRead(options, listed);
    bool ok = RunJobs(documents.size(), options.jobs, [&](size_t i) {
        const std::string& name = documents[i];
        // The comma goes before each object but the first, chosen by index and not by which job
        // finishes first; the array is well formed only if the outputs are printed in index order.
        std::string separator = options.json && i > 0 ? ",\n" : "";
        JobResult result;
        try {
            lumpda::Document document = OpenNamedDocument(name);
            // Asks the document for its size and chunk count and does not call ReadData or decode
            // rows, so a good result here says nothing about whether the page decodes.
            PageFacts page{document.attributes(), document.dataSize(), document.chunkCount()};
            result.out = options.json ? separator + JsonObject(name, page) : TextBlock(name, page);
        } catch (const lumpda::Error& failure) {
            result.ok = false;
            result.messages = Problem(name, failure);
            // A failed document still fills its place in the array, separator included; without
            // this a failure at index 0 would leave the array starting with a comma.
            if (options.json) result.out = separator + JsonError(name, failure);
        }
        return result;
    });
    // The last object has no newline of its own, so one comes before the bracket; with no
    // documents the opening line has already supplied it.
    if (options.json) std::fputs(documents.empty() ? "]\n" : "\n]\n", stdout);
    // A false `listed` gives exit code 1 even when every document that was found could be read.
    return ok && listed ? 0 : 1;
}
