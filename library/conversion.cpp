// One job of a batch: its sources read, its outputs written whole or not at all.
#include <cstdio>

#include "display_name.h"
#include "lumpda_batch.hpp"
#include "lumpda_status.h"
#include "output_names.h"
#include "output_step.h"
#include "pdf_writer.h"
#include "png_output.h"

namespace lumpda {

namespace {

using Outcome = ConversionResult::Outcome;

ConversionNote Note(const std::string& name, const std::string& what) { return {DisplayName(name), what}; }

// The error as a note on its document: what could not be done, the status, and why.
ConversionNote NoteOf(const Error& failure, const std::string& fallbackName)
{
    std::string what = failure.problem() + ": " + failure.statusName();
    if (!failure.reason().empty()) what += " (" + failure.reason() + ")";
    return {failure.document().empty() ? DisplayName(fallbackName) : failure.document(), what};
}

class Conversion {
public:
    Conversion(const ConversionJob& job, const ConversionOptions& options) : job_(job), options_(options) {}

    ConversionResult Run()
    {
        try {
            switch (job_.target) {
            case Target::Tiff:
            case Target::Pdf: MakeDocument(); break;
            case Target::Png: Render(); break;
            case Target::Pda: ImportPages(); break;
            }
        } catch (const Error& failure) {
            result_.failures.push_back(NoteOf(failure, job_.output));
        } catch (const std::exception& failure) {
            result_.failures.push_back(Note(job_.output, failure.what()));
        }
        if (!result_.failures.empty()) result_.outcome = Outcome::Failed;
        return std::move(result_);
    }

private:
    // True when the output is kept as it is.
    bool Skips(const std::string& output) const
    {
        return options_.skipComplete && !options_.replace && OutputIsComplete(output);
    }

    void PagesDone(int64_t count)
    {
        if (options_.onPages && count > 0) options_.onPages(count);
    }

    void Written(const std::string& output, int64_t pages)
    {
        result_.outputs.push_back(output);
        result_.pages += pages;
    }

    void Skipped(int64_t pages)
    {
        result_.outcome = Outcome::Skipped;
        PagesDone(pages);
    }

    // Tiff and Pdf: the selected sources as the pages of one document.
    void MakeDocument()
    {
        if (Skips(job_.output)) return Skipped(static_cast<int64_t>(job_.sources.size()));
        std::vector<Page> pages;
        for (size_t i = 0; i < job_.sources.size(); ++i) {
            if (!options_.pages.Contains(static_cast<int64_t>(i) + 1)) continue;
            pages.push_back(Document(job_.sources[i]).ReadPage());
            PagesDone(1);
        }
        if (pages.empty()) throw Error(ERR_INVALID_PARAMETER, job_.output, "cannot make it", "--pages selects no page");
        WriteOutput(job_.output, options_.replace, [&](int fd) {
            if (job_.target == Target::Pdf) return WritePdf(pages, {job_.title}, fd, job_.output);
            WriteAll(fd, ExportTiffToMemory(pages), job_.output);
        });
        Written(job_.output, static_cast<int64_t>(pages.size()));
    }

    // Png: the one source drawn; a damaged page is drawn as far as it decodes.
    void Render()
    {
        if (Skips(job_.output)) return Skipped(1);
        Document document(job_.sources.at(0));
        Bitmap pixels = document.Decode();
        if (pixels.damaged()) result_.warnings.push_back(Note(job_.sources[0], "the image data is damaged (" + pixels.damage + ")"));
        WriteOutput(job_.output, options_.replace, [&](int fd) {
            WritePng(pixels, options_.scale, document.attributes().dpi(), fd, job_.output);
        });
        PagesDone(1);
        Written(job_.output, 1);
    }

    std::string PageName(int64_t page, size_t pages) const
    {
        if (!job_.pagePattern.empty()) return NameOfPage(job_.pagePattern, page);
        return pages > 1 ? NameOfPage(PagePatternFor(job_.output), page) : job_.output;
    }

    // Pda: each selected page of the TIFF as a document of its own; a page
    // that cannot be stored is reported and the others go on.
    void ImportPages()
    {
        const std::string& source = job_.sources.at(0);
        std::vector<ImportedPage> pages = ImportTiff(source, options_.fit);
        for (size_t i = 0; i < pages.size(); ++i) {
            const int64_t number = static_cast<int64_t>(i) + 1;
            if (!options_.pages.Contains(number)) continue;
            const std::string output = PageName(number, pages.size());
            if (Skips(output)) {
                PagesDone(1);
                continue;
            }
            std::string label = pages.size() > 1 ? "page " + std::to_string(number) + ": " : "";
            for (const std::string& warning : pages[i].warnings) result_.warnings.push_back(Note(source, label + warning));
            std::vector<uint8_t> bytes = WritePageToMemory(pages[i].page.attributes, pages[i].page.data);
            WriteOutput(output, options_.replace, [&](int fd) { WriteAll(fd, bytes, output); });
            PagesDone(1);
            Written(output, 1);
        }
        if (result_.outputs.empty() && result_.failures.empty()) result_.outcome = Outcome::Skipped;
    }

    const ConversionJob& job_;
    const ConversionOptions& options_;
    ConversionResult result_;
};

} // namespace

ConversionResult Convert(const ConversionJob& job, const ConversionOptions& options)
{
    return Conversion(job, options).Run();
}

} // namespace lumpda
