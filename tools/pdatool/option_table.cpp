/*
 * Two constant tables describe the command line: the commands, each with a bit of its own, and the
 * options, each with the set of command bits it belongs to. An option row also carries the
 * function that puts its value into Options and answers with an empty string, or with the problem
 * in words. Several of these functions store the value before they judge it, so Options is fit for
 * use only when no problem came back. The rows hold the wording of the help as well.
 */
#include "option_table.h"

#include <charconv>
#include <type_traits>

#include "lumpda_batch.hpp"
#include "output_names.h"

namespace {

constexpr int kMaxJobs = 256;
constexpr int kMaxPort = 65535;
constexpr int kMaxTimeout = 3600;
// This is 2^20 MiB, or 2^40 bytes, so a count of bytes made from it needs more than 32 bits.
constexpr int kMaxCacheMiB = 1 << 20;
constexpr double kMinScale = 1.0 / 64;
constexpr double kMaxScale = 16;

constexpr CommandSet kInfo = 1 << 0;
constexpr CommandSet kCheck = 1 << 1;
constexpr CommandSet kToTiff = 1 << 2;
constexpr CommandSet kToPdf = 1 << 3;
constexpr CommandSet kFromTiff = 1 << 4;
constexpr CommandSet kRender = 1 << 5;
constexpr CommandSet kServe = 1 << 6;
constexpr CommandSet kOcr = 1 << 7;
constexpr CommandSet kReaders = kInfo | kCheck;
constexpr CommandSet kConversions = kToTiff | kToPdf | kFromTiff | kRender | kOcr;
// Leaves out kServe in spite of its name, so --recursive, --jobs and --refresh, which carry this
// set, are not options of serve. A new command joins it through kReaders or kConversions.
constexpr CommandSet kEvery = kReaders | kConversions;
// Shares no bit with any command, so a mask test against a command's bit never matches --help or
// --version.
constexpr CommandSet kNoCommand = 0;

// The flag is true for the commands that gather their inputs into one output: to-tiff, to-pdf and
// ocr.
constexpr CommandRow kCommands[] = {
    {"info", kInfo, false, "info FILE...",
     "compression, size, resolution, position, fill order,\ndata bytes and chunks of each page"},
    {"check", kCheck, false, "check FILE...", "read every page to its end and decode it; report problems"},
    {"to-tiff", kToTiff, true, "to-tiff IN.pda... [-o OUT.tif]", "the pages, bytes unchanged, as one (multi-page) TIFF"},
    {"to-pdf", kToPdf, true, "to-pdf IN.pda... [-o OUT.pdf]", "the pages, bytes unchanged, as one PDF"},
    {"from-tiff", kFromTiff, false, "from-tiff IN.tif... [-o OUT.pda]",
     "one PDA file per TIFF page (OUT-1.pda, OUT-2.pda, ...)"},
    {"render", kRender, false, "render IN.pda... [-o OUT.png]", "decode the page and write it as a PNG"},
    {"ocr", kOcr, true, "ocr IN.pda... [-o OUT.txt]",
     "recognise the text of the pages, as one text file\n(plain, or OUT.hocr: hOCR, OUT.json: words with boxes)"},
    {"serve", kServe, false, "serve ARCHIVE [--text DIR] [--port N] [--bind ADDR]",
     "show the folder tree over HTTP, read only, in a viewer at /\nand through IIIF (the top collection at /iiif/collection.json)"},
};

// True only when the whole text is a decimal number that fits an int: from_chars takes no leading
// space or plus sign, and an empty text fails. A failure can still change `value`: "8x" stores 8,
// then fails because the parse stopped before the end.
bool ParseInt(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

// Both bounds are powers of two, which a double holds exactly, so 0.015625 and 16 themselves pass.
// A NaN fails the comparisons, and the text "1/64" is refused because parsing stops at the slash.
bool ParseScale(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && value >= kMinScale && value <= kMaxScale;
}

std::string StoreJobs(Options& o, const std::string& value)
{
    // The number goes straight into o.jobs and is tested there, so "300" is refused but stays
    // stored.
    if (ParseInt(value, o.jobs) && o.jobs >= 1 && o.jobs <= kMaxJobs) return "";
    return "-j takes a number of files from 1 to " + std::to_string(kMaxJobs) + ", not '" + value + "'";
}

std::string StoreScale(Options& o, const std::string& value)
{
    if (ParseScale(value, o.scale)) return "";
    return "--scale takes a factor from 1/64 to 16, not '" + value + "'";
}

std::string StorePort(Options& o, const std::string& value)
{
    // 0 passes, since it asks for any free port; "-1" parses as a number and is refused by the
    // range.
    if (ParseInt(value, o.port) && o.port >= 0 && o.port <= kMaxPort) return "";
    return "--port takes a port number from 1 to " + std::to_string(kMaxPort) + " (0 for any free one), not '" +
           value + "'";
}

std::string StoreTimeout(Options& o, const std::string& value)
{
    if (ParseInt(value, o.timeout) && o.timeout >= 1 && o.timeout <= kMaxTimeout) return "";
    return "--timeout takes a number of seconds from 1 to " + std::to_string(kMaxTimeout) + ", not '" + value + "'";
}

std::string StoreCacheSize(Options& o, const std::string& value)
{
    if (ParseInt(value, o.cacheMiB) && o.cacheMiB >= 0 && o.cacheMiB <= kMaxCacheMiB) return "";
    return "--cache-size takes a number of MiB from 0 to " + std::to_string(kMaxCacheMiB) + ", not '" + value + "'";
}

std::string StorePages(Options& o, const std::string& value)
{
    o.pages = value;
    try {
        // Parsed only to check the list, and the result is dropped: Options keeps the text. A bad
        // list thus becomes an ordinary problem with the option instead of an exception.
        lumpda::PageSelection::Parse(value);
        return "";
    } catch (const lumpda::Error& failure) {
        return "--pages takes a list such as 1-3,5,8- (not '" + value + "'): " + failure.reason();
    }
}

std::string StoreTextFormat(Options& o, const std::string& value)
{
    o.textFormat = value;
    if (value == "text" || value == "hocr" || value == "json") return "";
    return "--format takes text, hocr or json, not '" + value + "'";
}

// --ocr, its languages the default without a value.
std::string StoreOcr(Options& o, const std::string& value)
{
    o.ocr = true;
    // The same member that --lang of ocr sets; an empty value leaves the languages already there.
    if (!value.empty()) o.languages = value;
    return "";
}

std::string StorePageName(Options& o, const std::string& value)
{
    o.pageName = value;
    const std::string problem = PagePatternProblem(value);
    return problem.empty() ? "" : "--page-name " + problem;
}

// A member of Options set to the value, or to true for a flag.
template <auto member>
std::string Set(Options& o, const std::string& value)
{
    // The test must be made at compile time, because assigning a string to a bool would not
    // compile. decltype gives a reference here, which has to be stripped before it can equal bool.
    // A number member does not fit either branch and needs a Store function of its own.
    if constexpr (std::is_same_v<std::remove_reference_t<decltype(o.*member)>, bool>) o.*member = true;
    else o.*member = value;
    return "";
}

// The options of one command first, then those of more, those of the same
// commands together (the help shows them in this order).
const OptionRow kOptions[] = {
    {"quiet", 'q', nullptr, kCheck, "report problems and the summary only", Set<&Options::quiet>},
    {"page-name", '\0', "PATTERN", kFromTiff, "name page N by PATTERN, %d (or %03d ...) standing for N",
     StorePageName},
    {"lossy", '\0', nullptr, kFromTiff, "store the nearest value the format holds, and warn", Set<&Options::lossy>},
    {"scale", '\0', "FACTOR", kRender, "scale the picture (1/64 to 16; default 1)", StoreScale},
    {"format", '\0', "FORMAT", kOcr, "text, hocr or json (default: by the extension of -o, else text)",
     StoreTextFormat},
    {"lang", 'l', "LANGS", kOcr, "the languages of the text, + between them (default eng;\ndeu+eng reads German and English)",
     Set<&Options::languages>},
    {"ocr", '\0', "LANGS", kToPdf,
     "recognise each page's text and lay it, invisible, over the\npage, to be searched and copied (LANGS as --lang of ocr;\ndefault eng)",
     StoreOcr, true},
    {"text", '\0', "DIR", kServe, "search the words that 'ocr -r ARCHIVE -O DIR --format json'\nwrote", Set<&Options::text>},
    {"port", '\0', "N", kServe, "listen on port N (default 8000; 0 for any free port)", StorePort},
    {"bind", '\0', "ADDR", kServe, "listen on ADDR rather than 127.0.0.1 (other machines may\nthen read the archive)",
     Set<&Options::bind>},
    {"timeout", '\0', "SECONDS", kServe, "give a client this long to send a whole request, or to take\na part of an answer (default 5)",
     StoreTimeout},
    {"cache-size", '\0', "MIB", kServe, "keep images made and pages decoded in up to MIB of memory\n(default 256; 0 keeps none)",
     StoreCacheSize},
    {"json", '\0', nullptr, kReaders, "the results as a JSON array, for scripts", Set<&Options::json>},
    {"output", 'o', "FILE", kConversions,
     "the output, for one input, or of to-tiff and to-pdf for all\n(else each output is named after its input)",
     Set<&Options::output>},
    {"output-dir", 'O', "DIR", kConversions, "put the outputs in DIR, the folders' trees mirrored",
     Set<&Options::outputDir>},
    {"force", 'f', nullptr, kConversions,
     "replace output files that exist (they keep their mode;\na link stays, the file it names is replaced)",
     Set<&Options::force>},
    {"report", '\0', "FILE.json", kConversions, "write the counts and every failure as JSON", Set<&Options::report>},
    {"pages", '\0', "LIST", kToTiff | kToPdf | kFromTiff | kOcr, "take these pages only (1-3,5,8-)", StorePages},
    {"verify", '\0', nullptr, kToTiff | kToPdf | kFromTiff,
     "decode each page as it goes in: a page whose data does not\ndecode whole fails its output (kept as it is)",
     Set<&Options::verify>},
    {"recursive", 'r', nullptr, kEvery,
     "inputs may be folders: with to-tiff and to-pdf each folder\nof PDA files becomes one document named after it; "
     "outputs\nthat exist are skipped, so a run again resumes",
     Set<&Options::recursive>},
    {"jobs", 'j', "N", kEvery, "work on N files or documents at once", StoreJobs},
    {"refresh", '\0', nullptr, kEvery, "ask the server whether each URL's cached copy changed,\nhowever fresh it is",
     Set<&Options::refresh>},
    {"help", 'h', nullptr, kNoCommand, "show this help", Set<&Options::help>},
    {"version", 'V', nullptr, kNoCommand, "show the version of pdatool and the driver", Set<&Options::version>},
};

} // namespace

std::span<const CommandRow> CommandRows() { return kCommands; }

std::span<const OptionRow> OptionRows() { return kOptions; }

// The match is exact and case-sensitive; null means no such command. The pointer leads into the
// constant table, so it stays valid and is not to be freed.
const CommandRow* FindCommand(const std::string& name)
{
    for (const CommandRow& row : kCommands)
        if (name == row.name) return &row;
    return nullptr;
}

CommandSet EveryCommand() { return kEvery; }
