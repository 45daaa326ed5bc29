// ImportTiff: a page whose one strip already is what a PDA page holds goes
// in byte for byte; any other bilevel page is decoded and coded as Group 4,
// so that it reads back as the same pixels.
#include "display_name.h"
#include "document_failures.h"
#include "document_names.h"
#include "group4_writer.h"
#include "page_mapping.h"
#include "standard_input.h"
#include "tiff_conversion.h"
#include "tiff_decoding.h"
#include "tiff_facts.h"
#include "tiff_strip.h"

namespace lumpda {

namespace {

// The current directory's page as the mapping decided. "" or why not.
std::string PageData(TIFF* tiff, const std::vector<uint8_t>* file, const PageMapping& mapping, ImportedPage& page)
{
    if (mapping.keepStoredBytes)
        return file ? ReadStoredStrip(tiff, *file, page.page.data) : ReadStoredStrip(tiff, page.page.data);
    // Decoded and coded a row at a time: the memory of a row and of the coded page.
    Group4Writer coded(page.page.attributes.width, page.page.attributes.length);
    std::string damage;
    std::string problem = DecodeTiffRows(tiff, [&](std::span<const uint8_t> row) { coded.Add(row); }, damage);
    if (!problem.empty()) return problem;
    if (!damage.empty()) page.warnings.push_back(DescribeDamage(damage));
    page.page.data = coded.Finish();
    return "";
}

} // namespace

} // namespace lumpda

lumpda::ImportedPage ImportTiffPage(TIFF* tiff, const std::vector<uint8_t>* file, lumpda::Fit fit, const std::string& shown,
                                    int n, int pages)
{
    using namespace lumpda;
    const std::string prefix = pages > 1 ? "page " + std::to_string(n) + ": " : "";
    if (!TIFFSetDirectory(tiff, static_cast<tdir_t>(n - 1)))
        throw Error(ERR_BAD_FORMAT, shown, prefix + "cannot read it", TakeTiffError());
    PageMapping mapping = MapTiffPage(ReadTiffFacts(tiff), fit == Fit::Nearest);
    if (!mapping.refusal.empty())
        throw Error(mapping.inexact ? ERR_INVALID_PARAMETER : ERR_NOT_SUPPORTED, shown, prefix + mapping.refusal);
    ImportedPage page;
    page.page.attributes = mapping.attributes;
    page.storedVerbatim = mapping.keepStoredBytes;
    page.warnings = mapping.warnings;
    if (std::string problem = PageData(tiff, file, mapping, page); !problem.empty())
        throw Error(ERR_BAD_FORMAT, shown, prefix + problem);
    for (std::string& warning : page.warnings) warning = prefix + warning;
    return page;
}

std::vector<lumpda::ImportedPage> ImportTiffPages(TIFF* tiff, const std::vector<uint8_t>* file, lumpda::Fit fit,
                                                  const std::string& shown)
{
    const int pages = TIFFNumberOfDirectories(tiff);
    std::vector<lumpda::ImportedPage> imported;
    for (int n = 1; n <= pages; ++n) imported.push_back(ImportTiffPage(tiff, file, fit, shown, n, pages));
    return imported;
}

TiffHandle OpenTiffInput(const std::string& name, const std::string& shown)
{
    using lumpda::Error;
    TiffHandle tiff;
    if (NamesStandardInput(name)) {
        const char* problem = nullptr;
        int fd = StandardInputCopy(problem);
        if (fd < 0) throw Error(ERR_READ_FAILED, shown, "cannot read standard input", problem);
        tiff = OpenTiffOnDescriptor(fd, shown, kReadStoredStrips);
    } else {
        tiff = OpenTiffFile(LocalPath(name), kReadStoredStrips);
    }
    if (tiff) return tiff;
    const std::string cause = TakeTiffError();
    if (!NamesStandardInput(name))
        if (std::optional<Error> refusal = LocalFileRefusal(ERR_OPEN_FAILED, name, shown)) throw *refusal;
    throw Error(ERR_OPEN_FAILED, shown, "cannot open it as a TIFF", cause);
}

namespace lumpda {

std::vector<ImportedPage> ImportTiff(const std::string& name, Fit fit)
{
    TiffReader reader(name);
    std::vector<ImportedPage> imported;
    for (int n = 1; n <= reader.pageCount(); ++n) imported.push_back(reader.ReadPage(n, fit));
    return imported;
}

std::vector<ImportedPage> ImportTiffFromMemory(std::span<const uint8_t> bytes, Fit fit, const std::string& displayName)
{
    std::vector<uint8_t> file(bytes.begin(), bytes.end());
    TiffHandle tiff = OpenTiffInMemory(file, kReadStoredStrips);
    if (!tiff) throw Error(ERR_BAD_FORMAT, displayName, "cannot open it as a TIFF", TakeTiffError());
    return ImportTiffPages(tiff.get(), &file, fit, displayName);
}

} // namespace lumpda
