// WritePage and its kin: the attributes checked against what a page header
// record holds, then one driver instance writes the document, into an
// OutputFile (which takes the final name once whole), a stream module, or
// memory.
#include <algorithm>
#include <cerrno>

#include "descriptor_streams.h"
#include "display_name.h"
#include "document_failures.h"
#include "document_names.h"
#include "driver_instance.h"
#include "driver_table.h"
#include "lumpda.hpp"
#include "output_file.h"
#include "page_attributes.h"
#include "pda_resolution.h"

namespace lumpda {

namespace {

// Bytes moved per page write. Transfers report their count in 16 bits, and a
// multiple of 2048 keeps every written chunk but the last one full.
constexpr int32_t kTransferSize = 16 * 2048;

std::string DpiText(int32_t divisor)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", PageDpiOf(divisor));
    return text;
}

bool Fits(int32_t pixels, int32_t divisor) { return static_cast<int64_t>(pixels) * divisor <= kMaxUnits; }

// The attributes as they will be written: refused, or with Fit::Nearest
// brought to the nearest storable values.
PageAttributes Writable(PageAttributes a, Fit fit)
{
    auto refuse = [](const std::string& what, const std::string& why = "") {
        throw Error(ERR_INVALID_PARAMETER, "", "cannot store " + what, why);
    };
    if (a.compression != Compression::None && a.compression != Compression::Group3 &&
        a.compression != Compression::Group4)
        refuse("compression " + std::to_string(static_cast<int32_t>(a.compression)),
               "a page holds None (1), CCITT Group 3 (3) or CCITT Group 4 (4)");
    if (a.fillOrder != 1 && a.fillOrder != 2) refuse("fill order " + std::to_string(a.fillOrder), "it is 1 or 2");
    if (a.width < 1 || a.length < 1)
        refuse("a page of " + std::to_string(a.width) + " by " + std::to_string(a.length) + " pixels");
    if (a.xPosition < 0 || a.yPosition < 0)
        refuse("the position " + std::to_string(a.xPosition) + ", " + std::to_string(a.yPosition),
               "positions are 0 or more");
    int32_t divisor = a.resolution.divisor();
    for (auto [which, pixels] : {std::pair{"width", a.width}, {"length", a.length}}) {
        if (Fits(pixels, divisor)) continue;
        if (fit == Fit::Exact || !Fits(pixels, 1))
            refuse(std::string("a ") + which + " of " + std::to_string(pixels) + " pixels at " + DpiText(divisor) +
                       " dpi",
                   "at most " + std::to_string(kMaxUnits / divisor));
        while (!Fits(a.width, divisor) || !Fits(a.length, divisor)) --divisor;
    }
    for (auto [which, position] : {std::pair{"x", &a.xPosition}, {"y", &a.yPosition}}) {
        if (Fits(*position, divisor)) continue;
        if (fit == Fit::Exact)
            refuse(std::string("an ") + which + " position of " + std::to_string(*position) + " pixels at " +
                       DpiText(divisor) + " dpi",
                   "at most " + std::to_string(kMaxUnits / divisor));
        *position = kMaxUnits / divisor;
    }
    a.resolution = Divisor(divisor);
    return a;
}

// The name the driver is given for a document written through a descriptor,
// which it passes to no stream.
constexpr const char* kDescriptorDocumentName = "output";

// Writes the document under the name the driver is given; Error names `shown`.
void WriteDocument(const std::string& name, const std::string& shown, StreamWatch& watch, const PageAttributes& a,
                   std::span<const uint8_t> data)
{
    const LumPdaEntryTable& driver = Driver();
    DriverInstance instance;
    instance.Open(name, shown, kCreateForWriting, watch);
    PdaPage page = nullptr;
    if (int32_t status = driver.PageOpen(instance.get(), &page, 1, PDA_PAGE_WRITE); status != 0)
        throw Error(status, shown, "cannot open its page for writing");
    int32_t status = WritePageAttributes(driver.PageTags(page), a);
    if (status != 0) {
        driver.PageClose(page);
        throw Error(status, shown, "cannot set the page's attributes");
    }
    for (size_t done = 0; done < data.size();) {
        int32_t count = static_cast<int32_t>(std::min<size_t>(kTransferSize, data.size() - done));
        if (driver.PageWrite(page, data.data() + done, count) != count) {
            status = instance.LastStatus();
            driver.PageClose(page);
            throw Error(status, shown, "cannot write the page data");
        }
        done += static_cast<size_t>(count);
    }
    // Closing the page ends the data and writes the final page header record.
    if (status = driver.PageClose(page); status != 0) throw Error(status, shown, "cannot finish the page");
    if (status = instance.Free(); status != 0) throw Error(status, shown, "cannot close the document");
}

// True when a stream of that name can be opened through the driver's own table.
bool StreamExists(const std::string& name)
{
    PdaInstance instance = nullptr;
    if (Driver().New(&instance) != 0) return false;
    IOFns table{};
    Driver().GetIOFns(instance, &table);
    StreamHandle handle = table.Open(name.c_str(), 0, PDA_STREAM_USER_LUMV, nullptr, IO_OPEN_READ);
    if (handle >= 0) table.Close(handle);
    Driver().Free(instance);
    return handle >= 0;
}

// Writes the document into an output made by `create` (a file under a name,
// or one for a caller's descriptor), which Commit then puts in place.
template <typename Create>
void WriteThroughOutput(Create create, const std::string& shown, const PageAttributes& a,
                        std::span<const uint8_t> data)
{
    OutputFile output;
    std::string problem = create(output);
    if (problem.empty()) {
        StreamWatch watch;
        watch.descriptor = output.descriptor();
        WriteDocument(kDescriptorDocumentName, shown, watch, a, data);
        problem = output.Commit();
    }
    if (output.errorNumber() == EEXIST) throw OutputExists(shown);
    if (!problem.empty())
        throw Error(ERR_CREATE_FAILED, shown, problem, output.systemReason(), output.errorNumber());
}

// Attributes refused before anything is written name the document too.
PageAttributes Writable(const PageAttributes& attributes, Fit fit, const std::string& shown)
{
    try {
        return Writable(attributes, fit);
    } catch (const Error& refused) {
        throw Error(refused.status(), shown, refused.problem(), refused.reason());
    }
}

} // namespace

void WritePage(const std::string& name, const PageAttributes& attributes, std::span<const uint8_t> data,
               const WriteOptions& options)
{
    const std::string shown = DisplayName(name);
    const PageAttributes a = Writable(attributes, options.resolution, shown);
    if (NamesUrl(name)) throw Error(ERR_NOT_SUPPORTED, shown, "cannot write the document", "URLs are read only");
    if (NamesLocalFile(name))
        return WriteThroughOutput([&](OutputFile& output) { return output.Create(name, options.replace); }, shown, a,
                                  data);
    if (!options.replace && StreamExists(name)) throw OutputExists(shown);
    StreamWatch watch;
    WriteDocument(name, shown, watch, a, data);
}

void WritePage(const std::string& name, const Page& page, const WriteOptions& options)
{
    WritePage(name, page.attributes, page.data, options);
}

std::vector<uint8_t> WritePageToMemory(const PageAttributes& attributes, std::span<const uint8_t> data,
                                       const WriteOptions& options)
{
    const PageAttributes a = Writable(attributes, options.resolution, "memory");
    StreamWatch watch;
    watch.memory = std::make_shared<std::vector<uint8_t>>();
    WriteDocument("memory", "memory", watch, a, data);
    return std::move(*watch.memory);
}

PageAttributes AttributesFor(const Bitmap& bitmap, Resolution resolution, int32_t xPosition, int32_t yPosition)
{
    PageAttributes a;
    a.compression = Compression::Group4;
    a.width = bitmap.width();
    a.length = bitmap.length();
    a.resolution = resolution;
    a.xPosition = xPosition;
    a.yPosition = yPosition;
    a.fillOrder = 1;
    return a;
}

void WriteBitmap(const std::string& name, const Bitmap& bitmap, Resolution resolution, const WriteOptions& options)
{
    WritePage(name, AttributesFor(bitmap, resolution), EncodeGroup4(bitmap), options);
}

void WritePageTo(int fd, const PageAttributes& attributes, std::span<const uint8_t> data, const WriteOptions& options,
                 const std::string& displayName)
{
    const PageAttributes a = Writable(attributes, options.resolution, displayName);
    if (!DescriptorStreams::WritableInPlace(fd))
        return WriteThroughOutput([&](OutputFile& output) { return output.CreateForDescriptor(fd); }, displayName, a,
                                  data);
    StreamWatch watch;
    watch.descriptor = fd;
    WriteDocument(kDescriptorDocumentName, displayName, watch, a, data);
    DescriptorStreams::MoveTo(fd, watch.end); // past the document, as a write would leave it
}

} // namespace lumpda
