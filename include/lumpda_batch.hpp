// lumpda_batch.hpp: converting PDA documents one at a time or by whole
// folder trees, as pdatool and the Python batch do.
//
// Link with liblumpdaxx_conversions (CMake: find_package(lumpda) and the
// target lumpda::conversions; pkg-config: lumpdaxx_conversions), which
// brings liblumpdaxx (lumpda.hpp) with it, and libpng and libcrypto.
//
// An archive is a tree of folders, each folder a scanned document of many
// single-page PDA files. A batch is planned first (PlanConversions: which
// outputs to make from which sources, every name decided), then each job is
// converted on its own (Convert), on any thread or machine, in any order:
//
//   lumpda::PlanOptions plan{lumpda::Target::Pdf};
//   plan.recursive = true;
//   plan.outputFolder = "out";
//   lumpda::ConversionPlan batch = lumpda::PlanConversions({"archive"}, plan);
//   for (const lumpda::ConversionJob& job : batch.jobs) {
//       lumpda::ConversionResult result = lumpda::Convert(job, {});
//       ...
//   }
//
// Layout. With `recursive`, an input may be a folder. For the document
// targets (Tiff, Pdf) each folder that holds PDA files becomes one
// multi-page output named after the folder, its pages in the natural order
// of their names (page2 before page10, NaturalLess); for the file targets
// (Png from PDA, Pda from TIFF) each file maps to one output. The folder
// tree is mirrored under the output folder, starting with the input
// folder's own name: archive/box 1/letter/ becomes out/archive/box 1/letter.pdf.
// Without an output folder, outputs go beside their sources (the input
// folder's parent plays the output folder's part). PDA files are the files
// named *.pda, TIFF files *.tif and *.tiff (in any letter case); hidden names
// (starting with a dot) and every other file are left alone, and so are
// symbolic links to folders (they could lead round in a loop).
//
// Two inputs that the plan would give one output (a.pda and a.PDA, two
// folders of one name under one output folder, a.tif of two pages, whose
// pages become a-1.pda and a-2.pda, and a-1.tif) make neither: the plan's
// failures name the output and both inputs. The plan opens each TIFF to
// count its pages for that (with more than one job, and only regular files:
// a FIFO is read once, when it is converted).
//
// Resume. Outputs are only ever made under a temporary name and take their
// final name once complete, so an output that exists is complete
// (OutputIsComplete). With ConversionOptions::skipComplete, a job whose
// outputs exist is skipped: a batch run again after an interruption goes on
// where it stopped. Such a batch keeps with each output a record of what it
// was made from (its sources' names, sizes and times, the pages and options:
// an extended attribute of the file, or a hidden ".NAME.made" beside it where
// the file system keeps none), and an output made from something else
// (a part of the pages, a folder that has gained pages since) is made again.
// `replace` converts them all again.
#pragma once

#include "lumpda.hpp" // first: it says so when the standard is older than C++20
#include "lumpda_pdf.hpp"

#if __cplusplus >= 202002L

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumpda {

// What a conversion makes.
enum class Target {
    Tiff, // a (multi-page) TIFF of PDA pages, each page's bytes unchanged
    Png,  // an 8-bit grey PNG of one PDA page, with its resolution
    Pda,  // a PDA document for each page of a TIFF
    Pdf,  // a PDF of PDA pages, the compressed bytes embedded as they are, optionally with their text
    // The recognised text of PDA pages, one file for a document's pages:
    // written by ConversionOptions::pageText (see lumpda_recognition.hpp).
    Text,  // plain text, pages apart by a form feed
    Hocr,  // hOCR, the HTML of words with their boxes that OCR tools exchange
    Words, // JSON: each page's words with their boxes and confidences
};
// "tiff", "png", "pda", "pdf", "text", "hocr", "words".
LUMPDAXX_API const char* TargetName(Target target);
// The target of that name; throws Error (ERR_INVALID_PARAMETER) for another name.
LUMPDAXX_API Target TargetNamed(std::string_view name);
// The extension of its outputs: ".tif", ".png", ".pda", ".pdf", ".txt", ".hocr", ".json".
LUMPDAXX_API const char* TargetExtension(Target target);

// True when `a` comes before `b` in natural order: runs of digits compare by
// their value ("page2" before "page10"), everything else byte by byte.
LUMPDAXX_API bool NaturalLess(std::string_view a, std::string_view b);

// Pages to take, by number from 1: "1-3,5,8-" is pages 1 to 3, 5, and 8 to
// the end. The default takes every page.
class LUMPDAXX_API PageSelection {
public:
    PageSelection() = default;
    // Throws Error (ERR_INVALID_PARAMETER) naming what is wrong in the list.
    static PageSelection Parse(const std::string& list);
    bool Contains(int64_t page) const;
    bool TakesAll() const { return ranges_.empty(); }

private:
    std::vector<std::pair<int64_t, int64_t>> ranges_; // first and last, inclusive
};

// One output (or, for a multi-page TIFF made into PDA files, one set of
// outputs) and what it is made from.
struct ConversionJob {
    Target target = Target::Pdf;
    // Tiff and Pdf: the PDA documents that become its pages, in order. Png:
    // one PDA document. Pda: one TIFF file. PDA documents may be named as
    // lumpda::Document takes them; TIFF files and outputs are local.
    std::vector<std::string> sources;
    // The output's path. For Pda from a TIFF of several pages, page N goes
    // to the name with "-N" before its extension (or as pagePattern says).
    std::string output;
    // Pda: the name of page N, printf-style, with one %d, %5d or %05d for N
    // ("" for the default above). Every page, even of a one-page TIFF, is named by it.
    std::string pagePattern;
    // Pdf: the document's title (the folder's name, or the output's).
    std::string title;
    // True when the user named the output (PlanOptions::output): it may be a
    // symbolic link, which is followed, a FIFO or a device, written in place.
    // Otherwise the plan made the name: `output` is outputRoot (the folder
    // the user chose: the output folder, or where the sources are; "" for
    // the current one) joined with folders and a file name the plan chose,
    // and the output is only ever a file of the user's own in folders of the
    // user's own: a link, a special file or another user's file or folder
    // there is refused.
    bool outputNamed = true;
    std::string outputRoot;
};

// The notes a program may add advice to, in terms of its own options: the
// library states the fact ("exists"), a command line says what to do about
// it ("--force replaces it").
enum class NoteKind {
    Other,
    OutputExists,      // the output is there already; ConversionOptions::replace makes it again
    InexactValue,      // a TIFF page's value that a PDA page cannot hold exactly; Fit::Nearest stores the nearest
    NoPageSelected,    // ConversionOptions::pages takes no page of the job
    PagesForOneOutput, // a TIFF of several pages for an output of one page; pagePattern names one for each
    FolderGiven,       // a folder among the inputs without PlanOptions::recursive
};

// A failure or warning of a conversion: the file it concerns (as people may
// see it: the password of a URL masked) and what happened there, naming
// the page where it matters ("page 2: not a bilevel image ...").
struct ConversionNote {
    std::string file;
    std::string what;
    NoteKind kind = NoteKind::Other;
    // Where in `what` advice on it goes: after the problem, before the
    // status in brackets ("exists" HERE " (ERR_CREATE_FAILED)"); past the
    // end for the end.
    size_t adviceAt = std::string::npos;
    std::string text() const { return file + ": " + what; }
};

// A planned batch.
struct ConversionPlan {
    std::vector<ConversionJob> jobs; // in the order of the inputs, each folder's tree in natural order
    // Inputs that gave no job though they should have: a folder that cannot
    // be read, a folder given without `recursive`.
    std::vector<ConversionNote> failures;
    // PDA pages the jobs read (TIFF pages are not known before they are opened).
    int64_t pdaPages = 0;
};

struct PlanOptions {
    Target target = Target::Pdf;
    bool recursive = false; // inputs may be folders
    // Where outputs go, the tree mirrored under it; "" for beside the sources.
    std::string outputFolder;
    // One output for every file input (not for folders): Tiff and Pdf put
    // every file given into it, Png and Pda take exactly one file.
    std::string output;
};

// The name under which a folder given as an input is mirrored in the
// output folder: its last element ("letters" of "scans/letters/"), or for
// "." and ".." the name of the folder they stand for.
LUMPDAXX_API std::string MirroredFolderName(const std::string& folder);

// Decides the jobs for the inputs (files, and folders with `recursive`).
// Throws Error (ERR_INVALID_PARAMETER) for options that cannot go together:
// `output` with folders, or with several inputs for Png or Pda.
LUMPDAXX_API ConversionPlan PlanConversions(const std::vector<std::string>& inputs, const PlanOptions& options);

// The resume rule for an output the user named: true when the output
// exists as a file (outputs take their final name only once complete). An
// output the plan named is judged by its record too (StateOfPlannedOutput).
LUMPDAXX_API bool OutputIsComplete(const std::string& output);

// A descriptor that stands for a name in the jobs, as standard input and
// output stand for "-" in pdatool: the library gives no name a meaning of
// its own.
struct NamedDescriptor {
    std::string name; // "" stands for nothing
    int fd = -1;
};

// Writes the recognised text of a document's pages, for the targets Text,
// Hocr and Words, into one output: a page at a time, then Finish.
class PageTextWriter {
public:
    virtual ~PageTextWriter() = default;
    // `source` names the page as the job does.
    virtual void AddPage(Document& page, const std::string& source) = 0;
    virtual void Finish() = 0;
};

// What reads the text of pages: the recognition library makes it
// (lumpda::RecognitionText), so that the conversions need no engine.
struct PageTextOutputs {
    // What the text depends on (the languages), kept in the record of what
    // an output was made from: an output of other settings is made again.
    std::string settings;
    // A writer of the target's format to the descriptor, which stays open;
    // `title` as ConversionJob::title.
    std::function<std::unique_ptr<PageTextWriter>(Target target, int fd, const std::string& title)> open;
    // Pdf: each page's words, laid over its image as invisible text; none
    // for a PDF of images alone. A PDF made with text and one made without
    // are of other settings to each other: either is made again for the other.
    PageWordsReader pageWords = {};
};

struct ConversionOptions {
    bool replace = false;      // outputs that exist are made again (and replaced)
    bool skipComplete = false; // outputs that exist are kept and the job (or page) is skipped
    // Neither: an output that exists is a failure of the job ("exists").
    Fit fit = Fit::Exact;  // Pda: what a TIFF page's attributes that the format cannot hold do
    double scale = 1.0;    // Png: the scale of the picture (1/64 to 16)
    PageSelection pages;   // Tiff and Pdf: which sources; Pda: which TIFF pages
    // Tiff, Pdf, Pda: decode each page's data a row at a time as it goes
    // in, and name the pages whose data does not decode whole in
    // ConversionResult::damaged; the bytes go in as they are either way.
    bool verify = false;
    // A source of `input.name` is read from `input.fd` (as Document::FromDescriptor
    // and TiffReader::FromDescriptor read it; every reading of the source
    // starts at the descriptor's offset, so it must be able to seek when a
    // job reads it twice, as a PDF does); an output of `output.name` is
    // written to `output.fd` (as WritePageToDescriptor writes).
    NamedDescriptor input;
    NamedDescriptor output;
    // Called on the converting thread as pages are done, with the number
    // just done; it must be safe to call from several threads at once when
    // jobs run on several.
    std::function<void(int64_t pages)> onPages;
    // Text, Hocr, Words: how the pages' text is read and written; a job of
    // those targets fails without it. Pdf: with its pageWords, the text
    // layer of each page.
    PageTextOutputs pageText;
};

struct ConversionResult {
    enum class Outcome { Converted, Skipped, Failed };
    Outcome outcome = Outcome::Converted;
    int64_t pages = 0;                // pages written
    std::vector<std::string> outputs; // the files made, in order
    // What went wrong; a multi-page TIFF may convert some pages and fail others.
    std::vector<ConversionNote> failures;
    // What Fit::Nearest changed, damaged TIFF data read past as a page was coded again.
    std::vector<ConversionNote> warnings;
    // Pages whose data does not decode whole (damaged, or going on past the
    // last row), each naming its source (a TIFF's with the page): found by
    // drawing it (Png) or under ConversionOptions::verify. They went into the
    // output as they are; Png drew what decodes, paper where nothing does.
    std::vector<ConversionNote> damaged;
};

// Converts one job. Failures are in the result, never thrown; a failed
// output leaves no file behind (nor any temporary one), and the folders an
// output needs are made.
LUMPDAXX_API ConversionResult Convert(const ConversionJob& job, const ConversionOptions& options);

} // namespace lumpda

#endif // C++20
