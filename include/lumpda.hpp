// lumpda.hpp: the C++ library for applications that read and write PDA pages.
//
// A PDA document holds exactly one bilevel page: its attributes (compression,
// size, resolution, position, fill order) and its compressed bytes, which are
// stored and returned exactly as given. This library sits on the driver's
// entry table (lumpda.h) like any other host and adds what applications need:
//
//   - Document: open a document for reading by name, from a descriptor or
//     from memory, read its page's attributes and data, decode it to pixels
//     (whole or row by row).
//   - WritePage / WriteBitmap / WritePageTo / WritePageToMemory:
//     write a page from its attributes and compressed bytes, or from a
//     bitmap coded as Group 4.
//   - Bitmap, DecodePage, RowDecoder, EncodeGroup4: pixels through libtiff's
//     CCITT codec.
//   - ImportTiff / ExportTiff: pages to and from TIFF files, whole; TiffReader
//     and TiffWriter a page at a time.
//   - Output / WritePlannedOutput: any local file made whole or not at all;
//     an output under a name a program planned, kept to the user's own files
//     and folders, with a record of what it was made from.
//   - Resolution (Dpi, Divisor): the page's one resolution, 1200 / divisor.
//   - Error: every failure, as an exception carrying the status, its name,
//     the document's name and the system's reason.
//
// Link with liblumpdaxx (CMake: find_package(lumpda) and the target
// lumpda::lumpdaxx; pkg-config: lumpdaxx), which needs libtiff and nothing
// of the conversions (PDF, PNG, batches: <lumpda_batch.hpp>, a library of
// their own). Include it as <lumpda.hpp>, the way the driver's C headers are
// included (<lumpda.h>). It takes C++20. Of the C headers it brings only the
// driver's statuses (ERR_*) and the version, so that a program's own Tag or
// IOFns never clash; a program that drives the C interface too includes
// <lumpda.h> itself.
//
// Names. Wherever a document is named, the name may be a local path, a
// file:// name, a mem:// name of the in-memory stream module, or an http:,
// https: or ftp: URL (read only, through the driver's local cache). Reading
// never creates anything. A name is only ever a name: "-" is a file called
// "-"; standard input and output are descriptors (below).
//
// Descriptors. Documents and TIFFs are also read from and written to a
// descriptor the caller holds (a file, a pipe, a socket), which stays the
// caller's: the library works on a duplicate of its own, and the caller may
// close the descriptor at any time. Reading starts at the descriptor's
// offset, which counts as the input's first byte, and never moves it (the
// reads are positional, so that several readers of one descriptor are
// independent); a descriptor that cannot seek (a pipe, a socket) is read to
// its end at once and held in memory. Writing starts at the descriptor's
// offset too and leaves the offset just past the output, as write(2) does:
// in place where the descriptor can seek, else (a pipe, a socket, a file
// opened for appending) the output is made whole in memory first.
//
// Writing a local file. The bytes go through a file made for the output and
// never opened again by name, which takes its name only once it is complete
// and flushed to the disk; a failure leaves nothing. A replaced file keeps
// its mode; a symbolic link to a file stays and the file it names is
// replaced; a FIFO or a device is written in place.
//
// Units. Sizes and positions are in pixels. A page has one resolution for
// both directions, 1200 / divisor dots per inch for a whole divisor from 1
// to 99, given as a Resolution (Dpi(300) or Divisor(4), never a bare
// number); sizes and positions are limited to 99999 units of 1/1200 inch,
// that is 99999 / divisor pixels.
//
// Threads. Each Document, TiffReader and TiffWriter is independent (several
// on one descriptor too): different ones may be used on different threads at
// once; one is used by one thread at a time. The free functions may be
// called on any thread. libtiff's messages about the library's TIFFs stay
// with each of them: the library never sets libtiff's process-wide handlers.
//
// Consistency. A document reads its bytes through buffers, as stdio or a
// file mapping would: bytes that another writer changes while the document
// is open may be read as they stood when they were buffered.
#pragma once

// An older standard gets this one line, and none of the errors the rest would give.
#if __cplusplus < 202002L
#error "lumpda.hpp needs C++20 or later: compile with -std=c++20 (CMake: the target lumpda::lumpdaxx asks for it)"
#else

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The driver's status codes (ERR_*) and the version, nothing else of the C
// headers: their unprefixed names (Tag, TagList, IOFns, the TAG_* and IO_*
// macros) stay out of a C++ program that does not include them itself.
#include "lumpda_status.h"
#include "lumpda_version.h"

// What the libraries export, whatever symbol visibility the code that
// includes the header is built with: its exceptions are caught across them.
#define LUMPDAXX_API __attribute__((visibility("default")))

namespace lumpda {

// ---------------------------------------------------------------- errors

// A failure of any operation of this library. what() reads as a message for
// a person that says what is wrong, with the status name kept for scripts:
// "scan.pda: no such file (ERR_OPEN_FAILED: No such file or directory)" or
// "page.pda: not a PDA document (bad record at byte 27; ERR_BAD_FORMAT)".
class LUMPDAXX_API Error : public std::runtime_error {
public:
    // `document` is the name the caller gave (the password of a URL is shown
    // as ***), `problem` what is wrong ("no such file", "not a PDA
    // document"), `reason` why or where: the system's words when
    // `errorNumber` is set, else the library's ("bad record at byte 27"), or "".
    Error(int32_t status, std::string document, std::string problem, std::string reason = "", int errorNumber = 0);

    // The driver's status (ERR_* of lumpda_status.h), a status of the tag
    // library (RU_ERR_* of ruredori.h, which a program includes itself), or
    // for failures this library finds itself the driver status that fits
    // best: ERR_INVALID_PARAMETER for a value the
    // format cannot hold, ERR_CREATE_FAILED for an existing output,
    // ERR_BAD_FORMAT for data that does not decode, ERR_NOT_SUPPORTED for a
    // TIFF page that is not bilevel. Never 0.
    int32_t status() const noexcept { return status_; }
    // The status's name: "ERR_FILE_NOT_FOUND", "RU_ERR_RANGE", else "status N".
    std::string statusName() const;
    const std::string& document() const noexcept { return document_; }
    const std::string& problem() const noexcept { return problem_; }
    // The system's reason ("No such file or directory", "Is a directory"),
    // where the document goes wrong ("bad record at byte 27", counted from
    // 0), libtiff's or the decoder's words, or what the format allows; or "".
    const std::string& reason() const noexcept { return reason_; }
    // The errno value behind `reason` for a local file, else 0.
    int errorNumber() const noexcept { return errorNumber_; }
    // what() without the document's name: "no such file (ERR_OPEN_FAILED: No
    // such file or directory)".
    std::string description() const;

private:
    int32_t status_;
    std::string document_;
    std::string problem_;
    std::string reason_;
    int errorNumber_;
};

// The name of a status code: "OK", "ERR_SHORT_READ", "RU_ERR_NO_TAG", else "status N".
LUMPDAXX_API std::string StatusName(int32_t status);

// ---------------------------------------------------------------- names

// The name as errors show it: the password of a URL's user information
// masked ("http://alice:***@host/doc.pda"), the user name kept, and the rest
// as PrintableText shows it.
LUMPDAXX_API std::string DisplayName(const std::string& name);
// The text with each control byte (0x00 to 0x1f, 0x7f) and each byte that is
// not part of valid UTF-8 as \xHH (two lower-case hex digits); valid UTF-8,
// letters of any script among it, stays as it is. What comes out is valid
// UTF-8 that cannot move a terminal's cursor or start a line of its own, and
// showing it again changes nothing.
LUMPDAXX_API std::string PrintableText(std::string_view text);
// The text as a quoted JSON string by PrintableText's rule (valid UTF-8
// whatever its bytes, so that a name reads the same on a terminal and in
// JSON), quotes and backslashes escaped.
LUMPDAXX_API std::string JsonString(std::string_view text);
// True for a local path or a file:// name (in any letter case); false for
// mem:// names and URLs.
LUMPDAXX_API bool NamesLocalFile(const std::string& name);
// The path a local name stands for: a file:// name without its prefix.
LUMPDAXX_API std::string LocalPath(const std::string& name);

// ---------------------------------------------------------------- attributes

// TIFF Compression values a page can carry.
enum class Compression : int32_t {
    None = 1,   // uncompressed rows, each padded to a whole byte
    Group3 = 3, // CCITT Group 3, 1-D (Modified Huffman with EOLs, which fill bits may pad to a byte)
    Group4 = 4, // CCITT Group 4
};
// "None", "CCITT Group 3", "CCITT Group 4", or "unknown".
LUMPDAXX_API const char* CompressionName(Compression compression);

constexpr int32_t kUnitsPerInch = 1200; // a page's placement unit is 1/1200 inch
constexpr int32_t kMaxDivisor = 99;     // resolutions run from 1200 / 1 down to 1200 / 99 dpi
constexpr int32_t kMaxUnits = 99999;    // the largest size or position, in units

// What to do with a value the format cannot hold exactly.
enum class Fit {
    Exact,   // refuse it: Error with ERR_INVALID_PARAMETER naming the value and the nearest one
    Nearest, // take the nearest value the format holds
};

// A page's one resolution, the same in both directions: 1200 / divisor dots
// per inch for a whole divisor from 1 to 99 (4 is 300 dpi, 2 is 600 dpi, 7
// is 171.428... dpi). Made only by Dpi or Divisor, so that it always holds
// a resolution a page can carry and a bare number is never taken for one:
// Dpi(300) and Divisor(4) are the same resolution.
class Resolution;

// The resolution 1200 / divisor dpi. Throws Error (ERR_INVALID_PARAMETER)
// for a divisor outside 1 to 99.
LUMPDAXX_API Resolution Divisor(int32_t divisor);

// The resolution of that many dots per inch. With Fit::Exact it must be
// 1200 / d for a whole d from 1 to 99 (300, 600, 200, 1200 / 7, 1200 / 39
// ...) as closely as a float carries it (30.769229888916016 is 1200 / 39,
// 30.7698 is not), every one of which a page stores and reads back exactly: Dpi(250)
// is refused (Error, ERR_INVALID_PARAMETER), naming 240 as the nearest.
// With Fit::Nearest the nearest such one is returned. Any other dpi (0, negative, not a number) is refused either way.
LUMPDAXX_API Resolution Dpi(double dpi, Fit fit = Fit::Exact);

class Resolution {
public:
    // The d of 1200 / d dpi, from 1 to 99.
    constexpr int32_t divisor() const noexcept { return divisor_; }
    // The exact resolution in dots per inch (171.428... for divisor 7).
    constexpr double dpi() const noexcept { return static_cast<double>(kUnitsPerInch) / divisor_; }
    constexpr bool operator==(const Resolution&) const = default;

private:
    friend Resolution Divisor(int32_t divisor);
    constexpr explicit Resolution(int32_t divisor) noexcept : divisor_(divisor) {}
    int32_t divisor_;
};

// A page's attributes, as the document holds them.
struct PageAttributes {
    Compression compression = Compression::None;
    int32_t width = 0;                  // pixels per row
    int32_t length = 0;                 // rows
    Resolution resolution = Divisor(4); // in both directions; 300 dpi unless set
    int32_t xPosition = 0;              // pixels from the left edge of the paper
    int32_t yPosition = 0;              // pixels from the top edge of the paper
    int32_t fillOrder = 1;              // TIFF FillOrder of the data: 1 most significant bit first, 2 least

    bool operator==(const PageAttributes&) const = default;
};

// ---------------------------------------------------------------- pixels

// A bilevel image: length() rows from top to bottom, each of rowBytes()
// bytes, pixels packed most significant bit first, 1 for ink (black) and 0
// for paper (white), padding bits at the end of a row 0. Its size is set
// when it is made and never changes, so that the size and the bits always
// agree. Every pixel and row is checked: one outside the bitmap is an Error
// (ERR_INVALID_PARAMETER), never a read or write past the bits.
class LUMPDAXX_API Bitmap {
public:
    // For a decoded page: what the decoder met in data it read past (a
    // premature end, a row of the wrong length), so that rows from there on
    // may be paper rather than the page's; "" when the page decoded whole.
    std::string damage;

    // A bitmap of no pixels.
    Bitmap() = default;
    // A white bitmap of the size; throws Error (ERR_INVALID_PARAMETER) for a
    // negative size, (ERR_NO_MEMORY) when it does not fit in memory.
    Bitmap(int32_t width, int32_t length);
    // A bitmap of the size holding `bits`, rows packed as above; the padding
    // bits are made 0. Throws Error (ERR_INVALID_PARAMETER) for a negative
    // size or bits that are not length rows of rowBytes().
    Bitmap(int32_t width, int32_t length, std::vector<uint8_t> bits);

    int32_t width() const noexcept { return width_; }
    int32_t length() const noexcept { return length_; }
    size_t rowBytes() const noexcept { return (static_cast<size_t>(width_) + 7) / 8; }
    // Every row, length() * rowBytes() bytes.
    const std::vector<uint8_t>& bits() const noexcept { return bits_; }

    // Row y, from 0 at the top: its bytes may be changed, not its size.
    std::span<uint8_t> row(int32_t y);
    std::span<const uint8_t> row(int32_t y) const;
    bool ink(int32_t x, int32_t y) const;
    void setInk(int32_t x, int32_t y, bool ink);
    bool damaged() const noexcept { return !damage.empty(); }

private:
    void CheckRow(int32_t y) const;
    void CheckPixel(int32_t x, int32_t y) const;

    int32_t width_ = 0;
    int32_t length_ = 0;
    std::vector<uint8_t> bits_;
};

// Decodes a page's compressed bytes row by row, so that the caller needs the
// memory of one row, not of the page: for any compression, width and fill
// order the page can carry. The decoder keeps a copy of the compressed bytes
// and libtiff's state for one row.
class LUMPDAXX_API RowDecoder {
public:
    // Throws Error: ERR_NOT_SUPPORTED for a compression a page cannot carry,
    // ERR_INVALID_PARAMETER for a size below 1.
    RowDecoder(const PageAttributes& attributes, std::vector<uint8_t> data);
    ~RowDecoder();
    // A decoder moved from holds nothing: every call on it but assignment
    // and destruction throws Error (ERR_INVALID_HANDLE) until another is
    // assigned to it.
    RowDecoder(RowDecoder&&) noexcept;
    RowDecoder& operator=(RowDecoder&&) noexcept;

    int32_t width() const;
    int32_t length() const;
    size_t rowBytes() const;
    // The number of the row the next call to Next decodes (0 at the start).
    int32_t row() const;

    // Decodes the next row into `into` (at least rowBytes() bytes; 1 = ink).
    // False, touching nothing, when every row has come. When the data ends
    // or is damaged part of the way, even at the first row, damage() says so
    // and the rows from there on come as paper.
    bool Next(std::span<uint8_t> into);
    // What the decoder met, as Bitmap::damage; "" while the data is intact.
    const std::string& damage() const;
    // The rows so far that came from the data; the others came as paper.
    int32_t decodedRows() const;
    // Once every row has come whole: true when the data goes on past the
    // last row (the page's length leaves rows of data unread).
    bool dataContinues() const;

private:
    struct State;
    State& held() const;
    std::unique_ptr<State> state_;
};

// Decodes compressed page bytes to a bitmap of the page's size. A damaged
// page decodes as far as it goes: see Bitmap::damage. Throws as RowDecoder,
// and Error (ERR_BAD_FORMAT) when not even the first row decodes.
LUMPDAXX_API Bitmap DecodePage(const PageAttributes& attributes, std::span<const uint8_t> data);

// The decoder's damage (Bitmap::damage, RowDecoder::damage) as a warning
// line, the way ImportedPage::warnings word it: "the image data is damaged
// (Fax4Decode: Premature EOF at line 16 ...)".
LUMPDAXX_API std::string DescribeDamage(const std::string& damage);

// Decodes every row of the page's data, holding one row at a time: "" when
// it decodes whole to its last row and no further, else what is wrong, as a
// line ("the image data is damaged (...)", "the image data goes on past
// the last row (row 800): ..."). Throws as RowDecoder.
LUMPDAXX_API std::string CheckPageData(const PageAttributes& attributes, std::span<const uint8_t> data);
// The same for a decoder that has given every row: what it found, or "".
LUMPDAXX_API std::string DescribeProblems(const RowDecoder& rows);

// Codes the bitmap as CCITT Group 4, fill order 1: the page's compressed
// bytes, for a page of Compression::Group4 with the bitmap's size.
LUMPDAXX_API std::vector<uint8_t> EncodeGroup4(const Bitmap& bitmap);

// ---------------------------------------------------------------- documents

// A page whole in memory: its attributes and compressed bytes.
struct Page {
    PageAttributes attributes;
    std::vector<uint8_t> data;
};

// A PDA document open for reading, with its one page. Opening never creates
// or changes anything. Closed when the object goes.
class LUMPDAXX_API Document {
public:
    // Opens the document of that name (see "Names" above). Throws Error:
    // ERR_OPEN_FAILED when the stream cannot be opened (for a local file with
    // the system's reason and errorNumber(): "No such file or directory", "Is
    // a directory", "Permission denied"; for a URL the driver tells no more),
    // and ERR_BAD_FORMAT, ERR_SHORT_READ, ERR_NO_SUCH_PAGE for a file that is
    // not a whole PDA document.
    explicit Document(const std::string& name);
    // Opens the document that the descriptor holds from its offset (see
    // "Descriptors" above); `displayName` names it in errors. Throws as the
    // constructor does, and ERR_INVALID_PARAMETER for a number that is no
    // open descriptor, ERR_READ_FAILED for one that cannot be read.
    static Document FromDescriptor(int fd, const std::string& displayName = "descriptor");
    // Opens a document whose bytes the caller holds; they are copied.
    // `displayName` names it in errors.
    static Document FromMemory(std::span<const uint8_t> bytes, const std::string& displayName = "memory");

    ~Document();
    // A document moved from holds nothing: every call on it but assignment
    // and destruction throws Error (ERR_INVALID_HANDLE) until another is
    // assigned to it.
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;

    // The name it was opened by.
    const std::string& name() const;
    const PageAttributes& attributes() const;

    // The number of bytes of compressed data. The first call reads the data
    // through once (the driver keeps no count); it leaves the read position
    // where it was.
    uint64_t dataSize();
    // The number of chunks the data is stored in, counted as dataSize(); -1
    // when the document does not begin with a page header record in the
    // layout the driver writes (the count is then not known).
    int32_t chunkCount();

    // Reads the next piece of the data into the buffer: the number of bytes,
    // 0 once the data has ended (never the driver's -1 with ERR_END_OF_DATA).
    // Throws Error when the file is damaged or cannot be read.
    size_t Read(std::span<uint8_t> buffer);
    // Reads from the first data byte again.
    void Rewind();
    // The whole data, from the first byte to the end; the position moves to the end.
    std::vector<uint8_t> ReadData();
    // The page whole: attributes and data.
    Page ReadPage();

    // The page's pixels (see DecodePage).
    Bitmap Decode();
    // A row decoder over the page's data (see RowDecoder); it reads the data
    // here and needs the document no more.
    RowDecoder Rows();

private:
    struct State;
    explicit Document(std::unique_ptr<State> state);
    State& held() const;
    std::unique_ptr<State> state_;
};

// ---------------------------------------------------------------- writing

struct WriteOptions {
    // Replace a document that exists under the name. Without it an existing
    // document is refused with ERR_CREATE_FAILED ("File exists") and left as
    // it was.
    bool replace = false;
    // A size or position the resolution cannot hold in 99999 units: refused
    // naming the attribute (Fit::Exact), or the nearest storable resolution is taken
    // (Fit::Nearest), a finer one where a size needs it, and a position
    // beyond the page's reach is brought to the largest it holds.
    Fit resolution = Fit::Exact;
};

// Writes a document holding the page: the attributes and the compressed
// bytes exactly as given (never recoded). Names as for reading, but URLs are
// read only. A failure leaves no partial document under the name. Throws
// Error: ERR_INVALID_PARAMETER for attributes the format cannot hold (a size
// below 1, a compression other than None, Group3, Group4, a fill order other
// than 1 or 2, a resolution or size refused under WriteOptions::resolution),
// ERR_CREATE_FAILED for an existing document, and the driver's statuses.
LUMPDAXX_API void WritePage(const std::string& name, const PageAttributes& attributes,
                            std::span<const uint8_t> data, const WriteOptions& options = {});
LUMPDAXX_API void WritePage(const std::string& name, const Page& page, const WriteOptions& options = {});

// The attributes of the page that holds the bitmap coded as Group 4: its
// size, Compression::Group4, fill order 1, the resolution and positions
// given: AttributesFor(bitmap, Dpi(200)).
LUMPDAXX_API PageAttributes AttributesFor(const Bitmap& bitmap, Resolution resolution = Divisor(4),
                                          int32_t xPosition = 0, int32_t yPosition = 0);
// Codes the bitmap as Group 4 and writes it as WritePage does:
// WriteBitmap("page.pda", bitmap, Dpi(300)).
LUMPDAXX_API void WriteBitmap(const std::string& name, const Bitmap& bitmap, Resolution resolution = Divisor(4),
                              const WriteOptions& options = {});

// The bytes of a whole PDA document holding the page, made in memory (the
// options' `replace` has no meaning here). Throws as WritePage.
LUMPDAXX_API std::vector<uint8_t> WritePageToMemory(const PageAttributes& attributes, std::span<const uint8_t> data,
                                                    const WriteOptions& options = {});

// The same document written through a descriptor the caller holds (an
// Output's, a file it placed itself; see "Descriptors" above); it stays the
// caller's, open. `displayName` names it in errors; the options' `replace`
// has no meaning here. Throws as WritePage, and ERR_CREATE_FAILED with the
// system's reason for a number that is no open descriptor.
LUMPDAXX_API void WritePageTo(int fd, const PageAttributes& attributes, std::span<const uint8_t> data,
                              const WriteOptions& options = {}, const std::string& displayName = "output");

// ---------------------------------------------------------------- outputs

// A local file made whole or not at all, as WritePage and ExportTiff make
// theirs (see "Writing a local file" above), for output of any kind: the
// bytes go through descriptor(), a file made for the output and never
// opened again by name, which takes the output's name at Commit(), complete
// and flushed to the disk. An Output that goes without Commit() leaves
// nothing behind, and a file it was to replace stays as it was.
//
//   lumpda::Output output("page.png", {.replace = true});
//   ... write through output.descriptor(), never closing it ...
//   output.Commit();
class LUMPDAXX_API Output {
public:
    // Opens the output for a local path or file:// name; the folder must
    // exist. Only the options' `replace` matters. Throws Error
    // (ERR_CREATE_FAILED): an output that exists and is not to be replaced,
    // a folder, a link to nothing, a folder that cannot be written, with the
    // system's reason where it has one.
    explicit Output(const std::string& name, const WriteOptions& options = {});
    // The same, with the output's permission bits at most `mostBits`
    // (MostBitsFor its sources), a file it replaces too; a file it replaces
    // keeps its owner only where everybody may read the sources, else it
    // becomes the running user's, so that no source goes to a user who
    // could not read it.
    Output(const std::string& name, const WriteOptions& options, unsigned mostBits);
    // An output for a descriptor the caller holds (standard output, a pipe,
    // a socket): the bytes gather in a file in memory, which Commit() writes
    // to a duplicate of the descriptor at its offset, as write(2) does.
    // `displayName` names it in errors. Throws Error (ERR_CREATE_FAILED) for
    // a number that is no open descriptor.
    static Output ForDescriptor(int fd, const std::string& displayName = "descriptor");
    ~Output();
    Output(Output&&) noexcept;
    Output& operator=(Output&&) noexcept;

    // Open for reading and writing, seekable, at offset 0 when made; -1
    // once committed (and in an Output moved away, whose Commit() throws).
    int descriptor() const;
    // Gives the file its name, or writes it to the descriptor. Throws Error
    // (ERR_WRITE_FAILED) when the file cannot be flushed, named or written;
    // nothing of it is left then.
    void Commit();

private:
    struct State;
    explicit Output(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// An output whose name the program planned (named after its source, in a
// tree mirrored under a folder the user chose) rather than the user. Its
// folders below `root` are reached one at a time by descriptor, made where
// missing, and must be the user's own; the file under the name is only ever
// a file of the user's own: a symbolic link, a FIFO, a device or another
// user's file or folder there is refused, and never opened. A job that fails
// leaves no folder it made that stays empty. Paths may be longer than the
// system's longest path.
struct PlannedOutput {
    std::string name; // its path, as messages show it: `root` joined with folders and a file name
    std::string root; // the folder the user chose ("" for the current one), followed as the user gave it
};

struct PlannedWriting {
    bool replace = false;       // a file of the user's that exists is replaced, else refused
    unsigned mostBits = 07777;  // the permission bits the output may have at most (MostBitsFor)
    // What the output is made from (MadeFromKey), recorded with it, or "".
    // The record is an extended attribute of the file (user.lumpda.made-from)
    // or, on a file system that keeps none, a hidden file beside it
    // (".NAME.made"); it names the file it describes by its size and time.
    std::string madeFrom;
    // Asked once `write` has returned: true when a page of the output was
    // found damaged, which its record then says (PlannedState::Damaged).
    std::function<bool()> foundDamage;
};

// Makes the folders, then calls `write` with the descriptor of the output
// (never to be closed by the caller), which takes its name only once `write`
// has returned and its bytes are on the disk. True when written; false when,
// with a record, the name was taken meanwhile by an output made from the
// same (another run's, which stays). Throws Error (ERR_CREATE_FAILED,
// ERR_WRITE_FAILED) naming the file or folder; an exception from `write`
// passes through. Either way nothing of the output is left behind.
LUMPDAXX_API bool WritePlannedOutput(const PlannedOutput& output, const PlannedWriting& how,
                                     const std::function<void(int fd)>& write);

// What is under a planned output's name, for the resume rule.
enum class PlannedState {
    Missing,       // nothing an output could be (it is made; whatever is there is refused then)
    Complete,      // a file of the user's made from what `madeFrom` says, or without a record (made otherwise)
    MadeFromOther, // a file of the user's whose record says it was made from something else, or since changed
    Damaged,       // a file of the user's made from the same, kept although a page of it was found damaged
};
LUMPDAXX_API PlannedState StateOfPlannedOutput(const PlannedOutput& output, const std::string& madeFrom);

// The key of an output made from the sources: `what` (the target and the
// options that shape its bytes) and each source's name, size and
// modification time.
LUMPDAXX_API std::string MadeFromKey(const std::string& what, const std::vector<std::string>& sources);
// The permission bits an output of the sources may have at most: a group, or
// the others, who may not read every local source may not read it either,
// be it for the file's own bits or for a folder on its way (its links
// resolved) that they may not search. The output's group is the running
// user's: its members may read it only where every source is readable by
// everybody, or by its group and that group is the running user's too.
LUMPDAXX_API unsigned MostBitsFor(const std::vector<std::string>& sources);

// ---------------------------------------------------------------- TIFF

// One page of a TIFF made into a PDA page.
struct ImportedPage {
    Page page;
    // True when the TIFF's one strip went in byte for byte (None, Group 4, or
    // 1-D Group 3 with no option but EOL padding, min-is-white); false when
    // the page was decoded and coded again as Group 4 (same pixels).
    bool storedVerbatim = false;
    // What Fit::Nearest changed ("resolution 250 dpi stored as 240 dpi"), and
    // damage the decoder read past, one line each.
    std::vector<std::string> warnings;
};

// A bilevel TIFF read a page at a time: opened, its pages counted, page N
// made into a PDA page on request. Closed when the object goes.
//
// What a page cannot hold exactly (its resolution, a size or position
// beyond 99999 units, a resolution that differs by direction) is refused by
// name with Fit::Exact, or stored as the nearest value with a warning. A
// page whose strip is not what a PDA page holds is decoded and coded a row
// at a time: reading it takes one row and the coded bytes, never the page's
// pixels. libtiff's messages about the reader's TIFF reach its errors and
// warnings, never libtiff's process-wide handlers.
class LUMPDAXX_API TiffReader {
public:
    // Opens the TIFF file of that name (a local path or file:// name; a FIFO
    // is read to its end). Throws Error: ERR_NOT_SUPPORTED for another kind
    // of name, ERR_OPEN_FAILED for a file that cannot be opened (with the
    // system's reason) or is no TIFF.
    explicit TiffReader(const std::string& name);
    // Opens the TIFF that the descriptor holds from its offset (see
    // "Descriptors" above); `displayName` names it in errors. Throws
    // ERR_BAD_FORMAT for bytes that are no TIFF, and as Document::FromDescriptor.
    static TiffReader FromDescriptor(int fd, const std::string& displayName = "descriptor");
    // Opens TIFF bytes the caller holds; they are copied. Throws
    // ERR_BAD_FORMAT for bytes that are no TIFF.
    static TiffReader FromMemory(std::span<const uint8_t> bytes, const std::string& displayName = "memory");

    ~TiffReader();
    TiffReader(TiffReader&&) noexcept;
    TiffReader& operator=(TiffReader&&) noexcept;

    // The name as errors show it (a URL's password masked).
    const std::string& name() const;
    // The number of pages (image directories), 1 or more (0 in a reader
    // moved away, whose ReadPage throws).
    int pageCount() const;
    // Page n, counted from 1, as a PDA page. Throws Error, naming the page
    // when the TIFF has several ("page 2: ..."): ERR_INVALID_PARAMETER for n
    // outside 1 to pageCount(), ERR_NOT_SUPPORTED for a page that is not
    // bilevel, ERR_INVALID_PARAMETER for a refused value, ERR_BAD_FORMAT for
    // a directory or data that does not decode.
    ImportedPage ReadPage(int n, Fit fit = Fit::Exact);

private:
    struct State;
    explicit TiffReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

struct TiffExportOptions {
    // Replace a file that exists under the name, as WriteOptions::replace.
    bool replace = false;
};

// A TIFF written a page at a time: each page appended becomes the next
// directory, its strip holding the page's compressed bytes unchanged, at the
// page's exact resolution; Close finishes the TIFF. A writer to a name that
// goes without Close (an exception on the way) leaves nothing under it.
class LUMPDAXX_API TiffWriter {
public:
    // A TIFF to be made under the name (a local path or file:// name). As for
    // WritePage, it is written beside the name and takes the name only once
    // Close has it whole on the disk; an existing file is refused with
    // ERR_CREATE_FAILED unless the options' `replace`. Throws Error.
    explicit TiffWriter(const std::string& name, const TiffExportOptions& options = {});
    // A TIFF for the descriptor (see "Descriptors" above): written in place as
    // pages come when the descriptor can seek (nothing before the first page
    // a TIFF can carry), else gathered and written by Close. `displayName`
    // names it in errors.
    static TiffWriter ToDescriptor(int fd, const std::string& displayName = "descriptor");

    ~TiffWriter();
    TiffWriter(TiffWriter&&) noexcept;
    TiffWriter& operator=(TiffWriter&&) noexcept;

    const std::string& name() const;
    // The pages appended so far.
    int pageCount() const;
    // Appends the page. Throws Error naming the page's number:
    // ERR_INVALID_PARAMETER for attributes a TIFF page cannot carry (the
    // writer goes on without it), ERR_WRITE_FAILED when writing fails (the
    // writer then takes no more pages, and Close throws).
    void Append(const Page& page);
    // Finishes the TIFF and gives it its name, or finishes it on the
    // descriptor. Throws Error: ERR_INVALID_PARAMETER for a TIFF of no page
    // (a TIFF holds one or more), ERR_WRITE_FAILED with the system's reason;
    // either way nothing is left under a name. A writer is closed once.
    void Close();

private:
    struct State;
    explicit TiffWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Every page of a bilevel TIFF file (a local path or file:// name) as a PDA
// page: TiffReader's pages one after the other. Throws as TiffReader.
LUMPDAXX_API std::vector<ImportedPage> ImportTiff(const std::string& name, Fit fit = Fit::Exact);
// The same for the TIFF a descriptor holds (see "Descriptors" above).
LUMPDAXX_API std::vector<ImportedPage> ImportTiffFromDescriptor(int fd, Fit fit = Fit::Exact,
                                                                const std::string& displayName = "descriptor");
// The same for TIFF bytes in memory; `displayName` names them in errors.
LUMPDAXX_API std::vector<ImportedPage> ImportTiffFromMemory(std::span<const uint8_t> bytes, Fit fit = Fit::Exact,
                                                            const std::string& displayName = "memory");

// Writes the pages as one TIFF (a local path or file:// name), as a
// TiffWriter appending each and closing: ExportTiff("pages.tif", pages,
// {.replace = true}). A failure leaves nothing under the name. Throws as
// TiffWriter: ERR_INVALID_PARAMETER for no pages (a TIFF holds one or more)
// or a page TIFF cannot carry, ERR_CREATE_FAILED for an existing file,
// ERR_WRITE_FAILED for a failed write.
LUMPDAXX_API void ExportTiff(const std::string& name, std::span<const Page> pages,
                             const TiffExportOptions& options = {});
// The same TIFF, made in memory.
LUMPDAXX_API std::vector<uint8_t> ExportTiffToMemory(std::span<const Page> pages);
// The same TIFF written through a descriptor the caller holds (an Output's,
// a file it placed itself; see "Descriptors" above), as TiffWriter::ToDescriptor.
LUMPDAXX_API void ExportTiffTo(int fd, std::span<const Page> pages, const std::string& displayName = "output");

} // namespace lumpda

#endif // C++20
