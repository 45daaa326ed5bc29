// One TIFF page made a PDA page: a page whose one strip already is what a PDA
// page holds goes in byte for byte; any other bilevel page is decoded and
// coded as Group 4, so that it reads back as the same pixels.
#include "group4_writer.h"
#include "page_mapping.h"
#include "tiff_conversion.h"
#include "tiff_decoding.h"
#include "tiff_facts.h"
#include "tiff_strip.h"

namespace {

// The current directory's page as the mapping decided. "" or why not.
std::string PageData(TIFF* tiff, const PageMapping& mapping, lumpda::ImportedPage& page)
{
    if (mapping.keepStoredBytes) return ReadStoredStrip(tiff, page.page.data);
    // Decoded and coded a row at a time: the memory of a row and of the coded page.
    Group4Writer coded(page.page.attributes.width, page.page.attributes.length);
    std::string damage;
    std::string problem = DecodeTiffRows(tiff, [&](std::span<const uint8_t> row) { coded.Add(row); }, damage);
    if (!problem.empty()) return problem;
    if (!damage.empty()) page.warnings.push_back(lumpda::DescribeDamage(damage));
    page.page.data = coded.Finish();
    return "";
}

} // namespace

lumpda::ImportedPage ImportTiffPage(TIFF* tiff, lumpda::Fit fit, const std::string& shown, int n, int pages)
{
    using namespace lumpda;
    const std::string prefix = pages > 1 ? "page " + std::to_string(n) + ": " : "";
    if (!TIFFSetDirectory(tiff, static_cast<tdir_t>(n - 1)))
        throw Error(ERR_BAD_FORMAT, shown, prefix + "cannot read it", TakeTiffError(tiff));
    PageMapping mapping = MapTiffPage(ReadTiffFacts(tiff), fit == Fit::Nearest);
    if (!mapping.refusal.empty())
        throw Error(mapping.inexact ? ERR_INVALID_PARAMETER : ERR_NOT_SUPPORTED, shown, prefix + mapping.refusal);
    ImportedPage page;
    page.page.attributes = mapping.attributes;
    page.storedVerbatim = mapping.keepStoredBytes;
    page.warnings = mapping.warnings;
    if (std::string problem = PageData(tiff, mapping, page); !problem.empty())
        throw Error(ERR_BAD_FORMAT, shown, prefix + problem);
    for (std::string& warning : page.warnings) warning = prefix + warning;
    return page;
}
