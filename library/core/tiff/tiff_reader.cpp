// TiffReader and the whole-file imports built on it: a TIFF opened through
// a descriptor of the library's own (a file's, a duplicate of a caller's) or
// bytes in memory, its pages made PDA pages one at a time.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "descriptor_input.h"
#include "display_name.h"
#include "document_failures.h"
#include "document_names.h"
#include "tiff_conversion.h"

namespace lumpda {

struct TiffReader::State {
    std::string shown;
    std::optional<DescriptorInput> input; // a descriptor the TIFF is read from, or none
    std::vector<uint8_t> bytes;           // the TIFF in memory, when it is there
    TiffHandle tiff;
    int pages = 0;

    // Opens the TIFF of the input or the bytes; Error with `status` when it is no TIFF.
    void Open(int32_t status)
    {
        tiff = input && input->seekable() >= 0 ? OpenTiffOnDescriptor(input->seekable(), false, shown, kReadStoredStrips)
                                               : OpenTiffInMemory(bytes, kReadStoredStrips);
        if (!tiff) throw Error(status, shown, "cannot open it as a TIFF", tiff.TakeError());
        pages = TIFFNumberOfDirectories(tiff.get());
        if (pages < 1) throw Error(ERR_BAD_FORMAT, shown, "holds no page", tiff.TakeError());
    }

    // Reads from the caller's descriptor; a pipe's bytes are held here.
    void Take(int fd)
    {
        input.emplace(fd, shown);
        if (input->seekable() < 0) bytes = std::move(input->gathered());
    }
};

TiffReader::TiffReader(std::unique_ptr<State> state) : state_(std::move(state)) {}

TiffReader::TiffReader(const std::string& name) : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.shown = DisplayName(name);
    if (!NamesLocalFile(name))
        throw Error(ERR_NOT_SUPPORTED, s.shown, "TIFF files are read from local paths or file:// names");
    const int fd = open(LocalPath(name).c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int failure = errno;
        if (std::optional<Error> refusal = LocalFileRefusal(ERR_OPEN_FAILED, name, s.shown)) throw *refusal;
        throw Error(ERR_OPEN_FAILED, s.shown, "cannot open it", std::strerror(failure), failure);
    }
    try {
        s.Take(fd);
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
    try {
        s.Open(ERR_OPEN_FAILED);
    } catch (const Error&) {
        if (std::optional<Error> refusal = LocalFileRefusal(ERR_OPEN_FAILED, name, s.shown)) throw *refusal;
        throw;
    }
}

TiffReader TiffReader::FromDescriptor(int fd, const std::string& displayName)
{
    auto state = std::make_unique<State>();
    state->shown = displayName;
    state->Take(fd);
    state->Open(ERR_BAD_FORMAT);
    return TiffReader(std::move(state));
}

TiffReader TiffReader::FromMemory(std::span<const uint8_t> bytes, const std::string& displayName)
{
    auto state = std::make_unique<State>();
    state->shown = displayName;
    try {
        state->bytes.assign(bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        throw Error(ERR_NO_MEMORY, displayName, "cannot copy the TIFF");
    }
    state->Open(ERR_BAD_FORMAT);
    return TiffReader(std::move(state));
}

TiffReader::~TiffReader() = default;
TiffReader::TiffReader(TiffReader&&) noexcept = default;
TiffReader& TiffReader::operator=(TiffReader&&) noexcept = default;

const std::string& TiffReader::name() const
{
    static const std::string none;
    return state_ ? state_->shown : none;
}

int TiffReader::pageCount() const { return state_ ? state_->pages : 0; }

ImportedPage TiffReader::ReadPage(int n, Fit fit)
{
    if (!state_) throw Error(ERR_INVALID_PARAMETER, "", "cannot read a page of a TIFF reader that was moved away");
    State& s = *state_;
    if (n < 1 || n > s.pages)
        throw Error(ERR_INVALID_PARAMETER, s.shown, "has no page " + std::to_string(n),
                    "its pages run from 1 to " + std::to_string(s.pages));
    return ImportTiffPage(s.tiff.get(), fit, s.shown, n, s.pages);
}

namespace {

std::vector<ImportedPage> EveryPage(TiffReader reader, Fit fit)
{
    std::vector<ImportedPage> pages;
    for (int n = 1; n <= reader.pageCount(); ++n) pages.push_back(reader.ReadPage(n, fit));
    return pages;
}

} // namespace

std::vector<ImportedPage> ImportTiff(const std::string& name, Fit fit) { return EveryPage(TiffReader(name), fit); }

std::vector<ImportedPage> ImportTiffFromDescriptor(int fd, Fit fit, const std::string& displayName)
{
    return EveryPage(TiffReader::FromDescriptor(fd, displayName), fit);
}

std::vector<ImportedPage> ImportTiffFromMemory(std::span<const uint8_t> bytes, Fit fit, const std::string& displayName)
{
    return EveryPage(TiffReader::FromMemory(bytes, displayName), fit);
}

} // namespace lumpda
