// One job of a batch: its sources read, its outputs written whole or not at all.
#include <algorithm>
#include <cerrno>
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

// An output that another file took: the library's own refusal, with no
// reason of the system's beside it.
bool IsExistingOutput(const Error& failure) { return failure.errorNumber() == EEXIST && failure.reason().empty(); }

// The error as a note on its document, advice on it to go after its problem.
ConversionNote NoteOf(const Error& failure, const std::string& fallbackName, NoteKind kind = NoteKind::Other)
{
    if (kind == NoteKind::Other && IsExistingOutput(failure)) kind = NoteKind::OutputExists;
    return {failure.document().empty() ? DisplayName(fallbackName) : failure.document(), failure.description(), kind,
            failure.problem().size()};
}

// A TIFF page's failure as from-tiff reports it: a page that is not bilevel,
// does not decode or holds a value that a PDA page cannot hold exactly needs
// no status.
ConversionNote ImportNote(const Error& failure, const std::string& source)
{
    const std::string& file = failure.document().empty() ? DisplayName(source) : failure.document();
    if (failure.status() == ERR_INVALID_PARAMETER && failure.reason().empty())
        return {file, failure.problem(), NoteKind::InexactValue};
    if (failure.status() == ERR_NOT_SUPPORTED || failure.status() == ERR_BAD_FORMAT) return {file, failure.problem()};
    return NoteOf(failure, source);
}

// True when the path is inside the folder ("" for the current one), as the
// plan joins them.
bool IsBelow(const std::string& path, const std::string& folder)
{
    if (folder.empty()) return !path.empty() && path.front() != '/';
    if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
    return folder.back() == '/' || path[folder.size()] == '/';
}

class Conversion {
public:
    Conversion(const ConversionJob& job, const ConversionOptions& options) : job_(job), options_(options) {}

    ConversionResult Run()
    {
        try {
            switch (job_.target) {
            case Target::Tiff:
            case Target::Pdf:
            case Target::Text:
            case Target::Hocr:
            case Target::Words: MakeDocument(); break;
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

    // Where an output of the job goes: the user's name, or one the plan made
    // below its root (a page of a TIFF named after the user's name, or by a
    // page pattern that leads elsewhere, is planned beside it).
    struct Place {
        bool named;
        PlannedOutput planned;
    };
    Place PlaceOf(const std::string& output) const
    {
        if (output == job_.output) return {job_.outputNamed, {output, job_.outputRoot}};
        if (!job_.outputNamed && IsBelow(output, job_.outputRoot)) return {false, {output, job_.outputRoot}};
        const size_t slash = output.rfind('/');
        return {false, {output, slash == std::string::npos ? "" : output.substr(0, slash + 1)}};
    }

    // How the output is written: never more readable than its source files
    // (a source read from a descriptor has no file to look at); in a batch,
    // with the record of what it is made from (`what` and the sources), which
    // says whether a page was found damaged from here on.
    PlannedWriting WritingOf(const std::string& what, const std::vector<std::string>& sources) const
    {
        PlannedWriting how;
        how.foundDamage = [this, before = result_.damaged.size()] { return result_.damaged.size() > before; };
        how.replace = options_.replace;
        std::vector<std::string> files;
        for (const std::string& source : sources)
            if (!Names(options_.input, source)) files.push_back(source);
        how.mostBits = MostBitsFor(files);
        if (options_.skipComplete) how.madeFrom = MadeFromKey(std::string(TargetName(job_.target)) + "\n" + what, sources);
        return how;
    }

    // True when the output is kept as it is; an output of this user's made
    // from other sources or options, or kept with a damaged page, is made
    // again, replacing it (and its damage is found and told again).
    bool Skips(const Place& place, PlannedWriting& how) const
    {
        if (!options_.skipComplete || options_.replace) return false;
        if (place.named) return OutputIsComplete(place.planned.name);
        switch (StateOfPlannedOutput(place.planned, how.madeFrom)) {
        case PlannedState::Complete: return true;
        case PlannedState::MadeFromOther:
        case PlannedState::Damaged: how.replace = true; break;
        case PlannedState::Missing: break;
        }
        return false;
    }

    // Writes the output; false when another run made it meanwhile from the same.
    // The PDA document of a source: by its name, or from the descriptor that stands for it.
    Document OpenSource(const std::string& source) const
    {
        if (Names(options_.input, source)) return Document::FromDescriptor(options_.input.fd, DisplayName(source));
        return Document(source);
    }

    TiffReader OpenTiffSource(const std::string& source) const
    {
        if (Names(options_.input, source)) return TiffReader::FromDescriptor(options_.input.fd, DisplayName(source));
        return TiffReader(source);
    }

    static bool Names(const NamedDescriptor& descriptor, const std::string& name)
    {
        return !descriptor.name.empty() && descriptor.name == name;
    }

    // An output named by the descriptor that stands for it goes there.
    bool Write(const Place& place, const PlannedWriting& how, const std::function<void(int fd)>& write) const
    {
        if (place.named && Names(options_.output, place.planned.name)) {
            WriteOutputTo(options_.output.fd, place.planned.name, write);
            return true;
        }
        if (!place.named) return WritePlannedOutput(place.planned, how, write);
        WriteOutput(place.planned.name, how.replace, write, how.mostBits);
        return true;
    }

    // The job fails with what the caller may advise on.
    void Refuse(const Error& failure, NoteKind kind) { result_.failures.push_back(NoteOf(failure, Concerned(), kind)); }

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
        std::vector<size_t> selected;
        std::vector<std::string> pages;
        for (size_t i = 0; i < job_.sources.size(); ++i)
            if (options_.pages.Contains(static_cast<int64_t>(i) + 1)) {
                selected.push_back(i);
                pages.push_back(job_.sources[i]);
            }
        const Place place = PlaceOf(job_.output);
        PlannedWriting how = WritingOf("title " + job_.title + "\nof " + std::to_string(job_.sources.size()) +
                                          (ReadsText() || LaysText() ? "\ntext " + options_.pageText.settings : ""),
                                      pages);
        if (Skips(place, how)) return Skipped(static_cast<int64_t>(job_.sources.size()));
        if (selected.empty())
            return Refuse(Error(ERR_INVALID_PARAMETER, DisplayName(job_.output), "no page is selected for it"),
                          NoteKind::NoPageSelected);
        if (ReadsText() && !options_.pageText.open)
            return Refuse(Error(ERR_NOT_SUPPORTED, DisplayName(job_.output), "no text recognition was given for it"),
                          NoteKind::Other);
        const bool written = Write(place, how, [&](int fd) {
            if (job_.target == Target::Pdf) return WriteSelectedAsPdf(selected, fd);
            if (ReadsText()) return WriteSelectedAsText(selected, fd);
            TiffWriter tiff = TiffWriter::ToDescriptor(fd, DisplayName(job_.output));
            for (size_t i : selected) {
                const Page page = OpenSource(job_.sources[i]).ReadPage();
                Verify(job_.sources[i], page.attributes, page.data);
                tiff.Append(page);
                PagesDone(1);
            }
            tiff.Close();
        });
        if (!written) return Skipped(0); // another run made it meanwhile, from the same
        Written(job_.output, static_cast<int64_t>(selected.size()));
    }

    // A PDF with each page's words over its image.
    bool LaysText() const { return job_.target == Target::Pdf && options_.pageText.pageWords; }

    bool ReadsText() const
    {
        return job_.target == Target::Text || job_.target == Target::Hocr || job_.target == Target::Words;
    }

    void WriteSelectedAsText(const std::vector<size_t>& selected, int fd)
    {
        std::unique_ptr<PageTextWriter> writer = options_.pageText.open(job_.target, fd, job_.title);
        for (size_t i : selected) {
            Document page = OpenSource(job_.sources[i]);
            writer->AddPage(page, DisplayName(job_.sources[i]));
            PagesDone(1);
        }
        writer->Finish();
    }

    void WriteSelectedAsPdf(const std::vector<size_t>& selected, int fd)
    {
        std::vector<std::string> documents;
        for (size_t i : selected) documents.push_back(job_.sources[i]);
        DescriptorSink sink(fd, job_.output);
        WritePdfOfDocuments(
            documents, {job_.title, {}}, sink, job_.output,
            [&](size_t page, const PageAttributes& attributes, std::span<const uint8_t> data) {
                Verify(documents[page], attributes, data);
                PagesDone(1);
            },
            [&](const std::string& source) { return OpenSource(source); }, options_.pageText.pageWords);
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
        const std::string& source = job_.sources.at(0);
        const Place place = PlaceOf(job_.output);
        PlannedWriting how = WritingOf("scale " + std::to_string(options_.scale), {source});
        if (Skips(place, how)) return Skipped(1);
        const bool written = Write(place, how, [&](int fd) {
            Document document = OpenSource(source);
            RowDecoder rows = document.Rows();
            std::string problem = WritePng(rows, options_.scale, document.attributes().resolution.dpi(), fd);
            if (!problem.empty()) throw Error(ERR_WRITE_FAILED, DisplayName(job_.output), problem);
            if (std::string damage = DescribeProblems(rows); !damage.empty())
                result_.damaged.push_back(Note(source, damage));
        });
        if (!written) return Skipped(1);
        PagesDone(1);
        Written(job_.output, 1);
    }

    // Pda: each selected page of the TIFF as a document of its own; a page
    // that cannot be stored is reported and the others go on.
    void ImportPages()
    {
        const std::string& source = job_.sources.at(0);
        TiffReader tiff = OpenTiffSource(source);
        const int pages = tiff.pageCount();
        if (pages > 1 && Names(options_.output, job_.output) && job_.pagePattern.empty())
            return Refuse(Error(ERR_INVALID_PARAMETER, DisplayName(source),
                                "standard output (-) takes one page, and the TIFF has " + std::to_string(pages)),
                          NoteKind::PagesForOneOutput);
        bool skippedAll = true;
        int selected = 0;
        for (int n = 1; n <= pages; ++n) {
            if (!options_.pages.Contains(n)) continue;
            ++selected;
            const std::string output = NameOfTiffPage(job_.output, job_.pagePattern, n, pages);
            const Place place = PlaceOf(output);
            PlannedWriting how = WritingOf("page " + std::to_string(n) + " of " + std::to_string(pages) + "\nfit " +
                                              std::to_string(static_cast<int>(options_.fit)),
                                          {source});
            if (Skips(place, how)) {
                PagesDone(1);
                continue;
            }
            try {
                ImportedPage page = tiff.ReadPage(n, options_.fit);
                for (const std::string& warning : page.warnings) result_.warnings.push_back(Note(source, warning));
                if (page.storedVerbatim)
                    Verify(source, page.page.attributes, page.page.data,
                           pages > 1 ? "page " + std::to_string(n) + ": " : "");
                if (Write(place, how, [&](int fd) {
                        WritePageTo(fd, page.page.attributes, page.page.data, {}, DisplayName(source));
                    })) {
                    skippedAll = false;
                    Written(output, 1);
                }
            } catch (const Error& failure) {
                skippedAll = false;
                result_.failures.push_back(ImportNote(failure, source));
            }
            PagesDone(1);
        }
        if (selected == 0)
            return Refuse(Error(ERR_INVALID_PARAMETER, DisplayName(source), "no page of it is selected"),
                          NoteKind::NoPageSelected);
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
