/*
 * Converts one fuzz input from TIFF to PDA through the library's batch conversion and checks the
 * files it leaves against the TIFF itself. The input is written to a workspace that lasts for the
 * whole process, converted with an exact fit and, unless that converted everything, once more with
 * the nearest fit. For each output the expected attributes and content are worked out again from
 * the TIFF directory and compared with what the PDA page reads back as. The output folder must be
 * empty when a conversion starts, because the check counts the files in it.
 */
#include "from_tiff_check.h"

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "lumpda.hpp"
#include "lumpda_batch.hpp"
#include "output_names.h"
#include "page_mapping.h"
#include "temp_dir.h"
#include "tiff_decoding.h"
#include "tiff_facts.h"
#include "tiff_strip.h"

namespace {

namespace fs = std::filesystem;

// Inputs whose pages hold more pixels than this are left out: the tool takes
// pages of up to 99999 by 99999 pixels, which decode for longer and in more
// memory than a fuzzer can give one input.
constexpr uint64_t kMostPixels = uint64_t{1} << 20;

// The folder of one fuzzing process: the input file, and a folder of its own
// for the outputs, so that anything a conversion leaves shows.
struct Workspace {
    TempDir dir;
    // The initializers run in declaration order and build on each other: dir must come before
    // input and outputs, and outputs before output.
    std::string input = dir.File("input.tif");
    std::string outputs = dir.File("out");
    std::string output = outputs + "/page.pda";
    Workspace() { fs::create_directory(outputs); }
};

const Workspace& TheWorkspace()
{
    // Made at the first call and kept until the process exits, so all inputs reuse the same paths.
    static const Workspace workspace;
    return workspace;
}

size_t EntriesIn(const std::string& folder)
{
    std::error_code error;
    size_t count = 0;
    // The error_code overloads do not throw. A folder that cannot be opened counts as 0, and an
    // error midway ends the count at what was seen so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) ++count;
    return count;
}

// The listing itself holds a descriptor on the folder while it counts. That adds the same one to
// every count, so two counts can still be compared.
size_t OpenDescriptors() { return EntriesIn("/proc/self/fd"); }

bool SmallEnough(std::vector<uint8_t> bytes)
{
    TiffHandle tiff = OpenTiffInMemory(bytes, "r");
    // Bytes that do not open as a TIFF pass, so that the conversion also gets to refuse them.
    if (!tiff) return true;
    uint64_t pixels = 0;
    do {
        TiffFacts facts = ReadTiffFacts(tiff.get());
        // Pixels add up over all directories, widened to 64 bits before the product: 99999 by
        // 99999 is nearly 10^10, beyond 32 bits. A single page of 1024 by 1024 is exactly at the
        // limit and passes.
        pixels += uint64_t{facts.width} * facts.length;
    } while (pixels <= kMostPixels && TIFFReadDirectory(tiff.get()));
    return pixels <= kMostPixels;
}

Finding CheckMessages(const lumpda::ConversionResult& result)
{
    const bool failed = result.outcome == lumpda::ConversionResult::Outcome::Failed;
    // True in both bad cases: a failed outcome without a failure message, and any other outcome
    // that has one.
    if (failed == result.failures.empty()) return "a conversion's outcome and its failures disagree";
    for (const std::vector<lumpda::ConversionNote>* notes : {&result.failures, &result.warnings})
        for (const lumpda::ConversionNote& note : *notes)
            if (note.file.empty() || note.what.empty() || note.what.find('\n') != std::string::npos)
                return "a message does not name its file or takes more than a line: " + note.text();
    return {};
}

std::string AttributeText(const lumpda::PageAttributes& a)
{
    return "compression " + std::to_string(static_cast<int32_t>(a.compression)) + ", " + std::to_string(a.width) +
           " by " + std::to_string(a.length) + " at 1200/" + std::to_string(a.resolution.divisor()) +
           " dpi, position " + std::to_string(a.xPosition) + "," + std::to_string(a.yPosition) + ", fill order " +
           std::to_string(a.fillOrder);
}

bool SamePixels(const lumpda::Bitmap& a, const lumpda::Bitmap& b)
{
    // Sizes are compared first, so the loops read only pixels that both bitmaps have.
    if (a.width() != b.width() || a.length() != b.length()) return false;
    for (int32_t y = 0; y < a.length(); ++y)
        for (int32_t x = 0; x < a.width(); ++x)
            if (a.ink(x, y) != b.ink(x, y)) return false;
    return true;
}

// The current directory of the TIFF against the PDA page made of it.
Finding CheckPage(TIFF* tiff, const std::string& name, bool lossy)
{
    // The lossy flag must match the fit of the conversion, or the attributes expected here would
    // belong to other rules. A page this mapping refuses should have produced no file.
    PageMapping mapping = MapTiffPage(ReadTiffFacts(tiff), lossy);
    if (!mapping.refusal.empty()) return name + " was made of a page that is refused: " + mapping.refusal;
    lumpda::Page page;
    try {
        page = lumpda::Document(name).ReadPage();
    } catch (const lumpda::Error& failed) {
        return name + " does not read back: " + failed.description();
    }
    if (page.attributes != mapping.attributes)
        return name + " reads back as " + AttributeText(page.attributes) + ", not " +
               AttributeText(mapping.attributes);
    // A strip taken over unchanged must match byte for byte. Otherwise the page was encoded anew,
    // its bytes may rightly differ from the TIFF's, and only the decoded pixels are compared.
    if (mapping.keepStoredBytes) {
        std::vector<uint8_t> stored;
        if (std::string problem = ReadStoredStrip(tiff, stored); !problem.empty())
            return name + " was made of a strip that does not read: " + problem;
        return page.data == stored ? "" : name + " does not hold the TIFF's strip as stored";
    }
    lumpda::Bitmap expected;
    if (std::string problem = DecodeBitmap(tiff, expected); !problem.empty())
        return name + " was made of a page that does not decode: " + problem;
    try {
        lumpda::Bitmap written = lumpda::DecodePage(page.attributes, page.data);
        return SamePixels(expected, written) ? "" : name + " does not hold the TIFF's pixels";
    } catch (const lumpda::Error& failed) {
        return name + ": " + failed.description();
    }
}

// Every file the conversion says it made holds its page, and nothing else is left.
Finding CheckOutputs(const Workspace& w, const std::vector<std::string>& outputs, bool lossy)
{
    TiffHandle tiff =
        OpenTiffOnDescriptor(open(w.input.c_str(), O_RDONLY | O_CLOEXEC), true, w.input, kReadStoredStrips);
    if (!tiff) return EntriesIn(w.outputs) == 0 ? "" : "an input that is no TIFF left files";
    // The number of files is compared before the names are walked, so a stray file shows even if
    // its name belongs to no page.
    if (EntriesIn(w.outputs) != outputs.size())
        return std::to_string(outputs.size()) + " pages converted left " + std::to_string(EntriesIn(w.outputs)) +
               " files";
    const int pages = TIFFNumberOfDirectories(tiff.get());
    for (int n = 1; n <= pages; ++n) {
        // Only a TIFF with several pages gets numbered names; a single page goes to the output
        // path itself.
        std::string name = pages > 1 ? NameOfPage(PagePatternFor(w.output), n) : w.output;
        // A page without a file was not converted, which is allowed: of three pages, only the
        // first and third may have one.
        if (!fs::exists(name)) continue;
        // Page numbers start at 1 and TIFF directories at 0, so page 3 is directory 2.
        if (!TIFFSetDirectory(tiff.get(), static_cast<tdir_t>(n - 1))) return "a converted page no longer reads";
        if (Finding f = CheckPage(tiff.get(), name, lossy); !f.empty()) return f;
    }
    return {};
}

// One conversion and its outputs; `converted` tells whether every page converted.
Finding Convert(const Workspace& w, bool lossy, bool& converted)
{
    lumpda::ConversionJob job;
    job.target = lumpda::Target::Pda;
    job.sources = {w.input};
    job.output = w.output;
    lumpda::ConversionOptions options;
    options.fit = lossy ? lumpda::Fit::Nearest : lumpda::Fit::Exact;
    lumpda::ConversionResult result = lumpda::Convert(job, options);
    converted = result.outcome == lumpda::ConversionResult::Outcome::Converted;
    if (Finding f = CheckMessages(result); !f.empty()) return f;
    Finding finding = CheckOutputs(w, result.outputs, lossy);
    std::error_code ignored;
    // Empties the folder for the next conversion, whose file count would otherwise include these
    // outputs.
    for (const fs::directory_entry& entry : fs::directory_iterator(w.outputs, ignored)) fs::remove(entry, ignored);
    return finding;
}

} // namespace

Finding CheckFromTiff(const uint8_t* data, size_t size)
{
    // Runs before anything is written or converted, so an input with too many pixels costs only
    // the reading of its directories.
    if (!SmallEnough(std::vector<uint8_t>(data, data + size))) return {};
    const Workspace& w = TheWorkspace();
    {
        // The block closes the stream at its end, so the file is complete before the conversion
        // opens it and its descriptor is not in the count taken next.
        std::ofstream out(w.input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) return "cannot write the input file";
    }
    const size_t descriptors = OpenDescriptors();
    bool converted = false;
    Finding finding = Convert(w, false, converted);
    // The nearest fit is tried only when the exact one left something unconverted, which gives
    // pages refused for their attributes a chance to be converted and checked as well.
    if (finding.empty() && !converted) finding = Convert(w, true, converted);
    if (finding.empty() && OpenDescriptors() != descriptors) finding = "the conversion left a descriptor open";
    return finding;
}
