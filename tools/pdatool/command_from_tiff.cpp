// pdatool from-tiff: each page of a bilevel TIFF as a PDA file. A page whose
// one strip already is what a PDA page holds goes in byte for byte; any other
// bilevel page is decoded and coded as Group 4, so that it reads back as the
// same pixels.
#include <memory>
#include <vector>

#include "bitmap.h"
#include "commands.h"
#include "document_names.h"
#include "job_runner.h"
#include "messages.h"
#include "output_file.h"
#include "output_names.h"
#include "page_mapping.h"
#include "standard_input.h"
#include "pda_page_io.h"
#include "tiff_facts.h"
#include "tiff_conversion.h"
#include "tiff_strip.h"

namespace {

// The bytes of the current directory's page, as the mapping decided, and
// what the decoder said of damaged data that it read past.
std::string PageData(TIFF* tiff, const PageMapping& mapping, PageImage& page, std::string& damage)
{
    if (mapping.keepStoredBytes) return ReadStoredStrip(tiff, page.data);
    Bitmap pixels;
    std::string problem = DecodeBitmap(tiff, pixels);
    damage = pixels.damage;
    return problem.empty() ? EncodeGroup4(pixels, page.data) : problem;
}

class TiffConversion {
public:
    TiffConversion(const Options& options, const std::string& input) : options_(options), input_(input) {}

    JobResult Run()
    {
        if (!NamesLocalFile(input_)) return Fail(input_, "TIFF files are read from local paths or file:// names");
        TiffHandle tiff = OpenInput();
        if (!tiff) return std::move(result_);
        int pages = TIFFNumberOfDirectories(tiff.get());
        if (pages > 1 && options_.output == kStandardOutputName)
            return Fail(input_, "standard output (-) takes one page, and the TIFF has " + std::to_string(pages) +
                                    " (--page-name names files for them)");
        std::vector<std::unique_ptr<OutputFile>> outputs;
        std::vector<std::string> names;
        for (int n = 1; n <= pages; ++n) {
            names.push_back(OutputName(n, pages));
            outputs.push_back(std::make_unique<OutputFile>());
            if (std::string problem = outputs.back()->Create(names.back(), options_.force); !problem.empty())
                return Fail(names.back(), problem);
        }
        for (int n = 1; n <= pages; ++n) {
            if (!TIFFSetDirectory(tiff.get(), static_cast<tdir_t>(n - 1)))
                return Fail(input_, Page(n, pages) + "cannot read it (" + TakeTiffError() + ")");
            if (!ConvertPage(tiff.get(), n, pages, outputs[n - 1]->descriptor())) return std::move(result_);
        }
        for (int n = 1; n <= pages; ++n)
            if (std::string problem = outputs[n - 1]->Commit(); !problem.empty()) return Fail(names[n - 1], problem);
        return std::move(result_);
    }

private:
    // The input TIFF with its strips as stored, from a file or standard input.
    TiffHandle OpenInput()
    {
        TiffHandle tiff;
        if (NamesStandardInput(input_)) {
            const char* problem = nullptr;
            int fd = StandardInputCopy(problem);
            if (fd < 0) {
                Note(input_, std::string("cannot read standard input: ") + problem);
                return tiff;
            }
            tiff = OpenTiffOnDescriptor(fd, input_, kReadStoredStrips);
        } else {
            tiff = OpenTiffFile(LocalPath(input_), kReadStoredStrips);
        }
        if (!tiff) Note(input_, "cannot open it as a TIFF (" + TakeTiffError() + ")");
        return tiff;
    }

    static std::string Page(int n, int pages) { return pages > 1 ? "page " + std::to_string(n) + ": " : ""; }

    std::string OutputName(int n, int pages) const
    {
        if (!options_.pageName.empty()) return NameOfPage(options_.pageName, n);
        std::string single = options_.output.empty() ? OutputNameFor(input_, ".pda") : options_.output;
        return pages > 1 ? NameOfPage(PagePatternFor(single), n) : single;
    }

    bool ConvertPage(TIFF* tiff, int n, int pages, int output)
    {
        PageMapping mapping = MapTiffPage(ReadTiffFacts(tiff), options_.lossy);
        if (!mapping.refusal.empty()) {
            Note(input_, Page(n, pages) + mapping.refusal);
            return false;
        }
        for (const std::string& warning : mapping.warnings) result_.messages += Warning(input_, Page(n, pages) + warning);
        PageImage page;
        page.attributes = mapping.attributes;
        std::string damage;
        if (std::string problem = PageData(tiff, mapping, page, damage); !problem.empty()) {
            Note(input_, Page(n, pages) + problem);
            return false;
        }
        if (!damage.empty()) result_.messages += Warning(input_, Page(n, pages) + DescribeDamage(damage));
        if (PdaFailure failed = WritePdaPage(output, page)) {
            Note(input_, Page(n, pages) + Describe(failed));
            return false;
        }
        return true;
    }

    // Notes a failure; the conversion stops with it.
    void Note(const std::string& file, const std::string& what)
    {
        result_.ok = false;
        result_.messages += Problem(file, what);
    }

    JobResult Fail(const std::string& file, const std::string& what)
    {
        Note(file, what);
        return std::move(result_);
    }

    const Options& options_;
    const std::string& input_;
    JobResult result_;
};

} // namespace

JobResult ConvertTiff(const Options& options, const std::string& input) { return TiffConversion(options, input).Run(); }

int RunFromTiff(const Options& options)
{
    bool ok = RunJobs(options.inputs.size(), options.jobs,
                      [&](size_t i) { return ConvertTiff(options, options.inputs[i]); });
    return ok ? 0 : 1;
}
