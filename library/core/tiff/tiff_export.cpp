// ExportTiff: PDA pages as one TIFF, each page's bytes its directory's strip.
#include <cerrno>

#include "display_name.h"
#include "document_failures.h"
#include "document_names.h"
#include "output_file.h"
#include "tiff_conversion.h"
#include "tiff_page_writer.h"

std::string WriteTiffPages(TIFF* tiff, std::span<const lumpda::Page> pages)
{
    for (size_t i = 0; i < pages.size(); ++i) {
        std::string problem = WriteTiffPage(tiff, pages[i].attributes, pages[i].data);
        if (!problem.empty()) return "page " + std::to_string(i + 1) + ": " + problem;
    }
    if (TIFFFlush(tiff) != 1) return "cannot finish the TIFF (" + TakeTiffError() + ")";
    return "";
}

std::string WriteTiffTo(int fd, std::span<const lumpda::Page> pages)
{
    TiffHandle tiff = OpenTiffOnDescriptor(fd, "output", "w");
    return tiff ? WriteTiffPages(tiff.get(), pages) : "cannot write a TIFF (" + TakeTiffError() + ")";
}

namespace lumpda {

namespace {

// A TIFF of no pages has no image directory, which no reader takes.
void CheckSomePages(std::span<const Page> pages, const std::string& shown)
{
    if (pages.empty())
        throw Error(ERR_INVALID_PARAMETER, shown, "cannot write a TIFF of no pages", "a TIFF holds one page or more");
}

} // namespace

void ExportTiff(const std::string& name, std::span<const Page> pages, const TiffExportOptions& options)
{
    const std::string shown = DisplayName(name);
    if (!NamesLocalFile(name))
        throw Error(ERR_NOT_SUPPORTED, shown, "cannot write the TIFF", "TIFF files are written to local files");
    CheckSomePages(pages, shown);
    OutputFile output;
    std::string problem = output.Create(name, options.replace);
    if (output.errorNumber() == EEXIST) throw OutputExists(shown);
    if (problem.empty()) {
        ExportTiffTo(output.descriptor(), pages, shown);
        problem = output.Commit();
    }
    if (!problem.empty()) throw Error(ERR_WRITE_FAILED, shown, problem, output.systemReason(), output.errorNumber());
}

void ExportTiffTo(int fd, std::span<const Page> pages, const std::string& displayName)
{
    if (std::string problem = WriteTiffTo(fd, pages); !problem.empty())
        throw Error(ERR_WRITE_FAILED, displayName, "cannot write the TIFF", problem);
}

std::vector<uint8_t> ExportTiffToMemory(std::span<const Page> pages)
{
    CheckSomePages(pages, "memory");
    std::vector<uint8_t> file;
    {
        TiffHandle tiff = OpenTiffInMemory(file, "w");
        if (!tiff) throw Error(ERR_NO_MEMORY, "memory", "cannot write the TIFF", TakeTiffError());
        if (std::string problem = WriteTiffPages(tiff.get(), pages); !problem.empty())
            throw Error(ERR_WRITE_FAILED, "memory", "cannot write the TIFF", problem);
    }
    return file;
}

} // namespace lumpda
