// One job of a batch: its sources read, its outputs written whole or not at all.
#include <algorithm>
#include <cstdio>

#include "lumpda_batch.hpp"
#include "lumpda_status.h"
#include "output_names.h"
#include "output_step.h"
#include "pdf_documents.h"
#include "pdf_sinks.h"
#include "png_output.h"

namespace lumpda {

namespace {

using Outcome = ConversionResult::Outcome;

ConversionNote Note(const std::string& name, const std::string& what) { return {DisplayName(name), what}; }

// The error as a note on its document.
ConversionNote NoteOf(const Error& failure, const std::string& fallbackName)
{
    return {failure.document().empty() ? DisplayName(fallbackName) : failure.document(), failure.description()};
}

// A TIFF page's failure as from-tiff reports it: a value the page cannot
// hold exactly names what --lossy would do; a page that is not bilevel or
// does not decode needs no status.
ConversionNote ImportNote(const Error& failure, const std::string& source)
{
    if (failure.status() == ERR_INVALID_PARAMETER && failure.reason().empty())
        return {failure.document(), failure.problem() + " (--lossy stores the nearest value)"};
    if (failure.status() == ERR_NOT_SUPPORTED || failure.status() == ERR_BAD_FORMAT)
        return {failure.document().empty() ? DisplayName(source) : failure.document(), failure.problem()};
    return NoteOf(failure, source);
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
            result_.failures.push_back(job_.target == Target::Pda ? ImportNote(failure, job_.sources.at(0))
                                                                 : NoteOf(failure, Concerned()));
        } catch (const std::exception& failure) {
            result_.failures.push_back(Note(Concerned(), failure.what()));
        }
        if (!result_.failures.empty()) result_.outcome = Outcome::Failed;
        return std::move(result_);
    }

private:
    // The file a failure that names none concerns: a rendered page's source
    // (its decoding fails), else the output.
    const std::string& Concerned() const { return job_.target == Target::Png ? job_.sources.at(0) : job_.output; }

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
    // The output is made first: its destination is settled before the
    // sources are read, however long they take.
    void MakeDocument()
    {
        if (Skips(job_.output)) return Skipped(static_cast<int64_t>(job_.sources.size()));
        std::vector<size_t> selected;
        for (size_t i = 0; i < job_.sources.size(); ++i)
            if (options_.pages.Contains(static_cast<int64_t>(i) + 1)) selected.push_back(i);
        if (selected.empty()) throw Error(ERR_INVALID_PARAMETER, DisplayName(job_.output), "--pages selects no page for it");
        WriteOutput(job_.output, options_.replace, [&](int fd) {
            if (job_.target == Target::Pdf) return WriteSelectedAsPdf(selected, fd);
            std::vector<Page> pages;
            for (size_t i : selected) {
                pages.push_back(Document(job_.sources[i]).ReadPage());
                Verify(job_.sources[i], pages.back().attributes, pages.back().data);
                PagesDone(1);
            }
            ExportTiffTo(fd, pages, DisplayName(job_.output));
        });
        Written(job_.output, static_cast<int64_t>(selected.size()));
    }

    void WriteSelectedAsPdf(const std::vector<size_t>& selected, int fd)
    {
        std::vector<std::string> documents;
        for (size_t i : selected) documents.push_back(job_.sources[i]);
        DescriptorSink sink(fd, job_.output);
        WritePdfOfDocuments(documents, {job_.title, {}}, sink, job_.output,
                            [&](size_t page, const PageAttributes& attributes, std::span<const uint8_t> data) {
                                Verify(documents[page], attributes, data);
                                PagesDone(1);
                            });
    }

    // With verify, a page whose data does not decode whole is named in the
    // result; `what` names the page in a source of several ("page 2: ").
    void Verify(const std::string& source, const PageAttributes& attributes, std::span<const uint8_t> data,
                const std::string& what = "")
    {
        if (!options_.verify) return;
        if (std::string problem = CheckPageData(attributes, data); !problem.empty())
            result_.damaged.push_back(Note(source, what + problem));
    }

    // Png: the one source drawn a row at a time; a damaged page is drawn as far as it decodes.
    void Render()
    {
        if (Skips(job_.output)) return Skipped(1);
        const std::string& source = job_.sources.at(0);
        std::string damage;
        WriteOutput(job_.output, options_.replace, [&](int fd) {
            Document document(source);
            RowDecoder rows = document.Rows();
            std::string problem = WritePng(rows, options_.scale, document.attributes().resolution.dpi(), fd);
            if (!problem.empty()) throw Error(ERR_WRITE_FAILED, DisplayName(job_.output), problem);
            damage = DescribeProblems(rows);
        });
        if (!damage.empty()) result_.damaged.push_back(Note(source, damage));
        PagesDone(1);
        Written(job_.output, 1);
    }

    std::string PageName(int page, int pages) const
    {
        if (!job_.pagePattern.empty()) return NameOfPage(job_.pagePattern, page);
        return pages > 1 ? NameOfPage(PagePatternFor(job_.output), page) : job_.output;
    }

    // Pda: each selected page of the TIFF as a document of its own; a page
    // that cannot be stored is reported and the others go on.
    void ImportPages()
    {
        const std::string& source = job_.sources.at(0);
        TiffReader tiff(source);
        const int pages = tiff.pageCount();
        if (pages > 1 && job_.output == kStandardOutputToken && job_.pagePattern.empty())
            throw Error(ERR_INVALID_PARAMETER, DisplayName(source),
                        "standard output (-) takes one page, and the TIFF has " + std::to_string(pages) +
                            " (--page-name names files for them)");
        bool skippedAll = true;
        int selected = 0;
        for (int n = 1; n <= pages; ++n) {
            if (!options_.pages.Contains(n)) continue;
            ++selected;
            const std::string output = PageName(n, pages);
            if (Skips(output)) {
                PagesDone(1);
                continue;
            }
            skippedAll = false;
            try {
                ImportedPage page = tiff.ReadPage(n, options_.fit);
                for (const std::string& warning : page.warnings) result_.warnings.push_back(Note(source, warning));
                if (page.storedVerbatim)
                    Verify(source, page.page.attributes, page.page.data,
                           pages > 1 ? "page " + std::to_string(n) + ": " : "");
                WriteOutput(output, options_.replace, [&](int fd) {
                    WritePageTo(fd, page.page.attributes, page.page.data, {}, DisplayName(source));
                });
                Written(output, 1);
            } catch (const Error& failure) {
                result_.failures.push_back(ImportNote(failure, source));
            }
            PagesDone(1);
        }
        if (selected == 0) throw Error(ERR_INVALID_PARAMETER, DisplayName(source), "--pages selects no page of it");
        if (skippedAll) result_.outcome = Outcome::Skipped;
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
