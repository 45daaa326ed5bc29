// Document: one driver instance per open document, its page open for reading.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "descriptor_input.h"
#include "display_name.h"
#include "document_names.h"
#include "document_failures.h"
#include "driver_instance.h"
#include "driver_table.h"
#include "lumpda.hpp"
#include "moved_from.h"
#include "page_attributes.h"

namespace lumpda {

namespace {

// Bytes of the pieces that whole reads go through.
constexpr int32_t kTransferSize = 16 * 2048;
// The most one page read asks for: the driver returns the whole count, and a
// long read goes straight into the caller's buffer.
constexpr size_t kLargestTransfer = INT32_MAX;
// The longest name the driver takes; a local file of a longer path is opened
// here and read through its descriptor, under this name.
constexpr size_t kMaxDriverName = 260;
constexpr const char* kLongPathStandIn = "document";

// A descriptor the document holds for the driver, closed after the driver is done with it.
struct HeldDescriptor {
    int fd = -1;
    ~HeldDescriptor()
    {
        if (fd >= 0) close(fd);
    }
};

} // namespace

struct Document::State {
    std::string name;
    std::string shown; // the name as messages show it
    std::string driverName;  // the name the driver is given, when it is not `name`
    HeldDescriptor longPath; // a local file whose path is longer than the driver takes
    std::unique_ptr<DescriptorInput> input; // a caller's descriptor the document is read from, or null
    StreamWatch watch;
    DriverInstance instance;
    PdaPage page = nullptr;
    PageAttributes attributes;
    uint64_t delivered = 0; // data bytes handed out since the first data byte
    bool ended = false;     // the driver has said the data ended
    std::optional<uint64_t> size;

    ~State()
    {
        if (page) Driver().PageClose(page);
    }

    Error Failure(const std::string& problem, int32_t status) const { return Error(status, shown, problem); }

    void Open(int32_t openMode)
    {
        instance.Open(driverName.empty() ? name : driverName, shown, openMode, watch);
        const LumPdaEntryTable& driver = Driver();
        if (driver.DocPageCount(instance.get()) < 1)
            throw Failure("holds no page", ERR_NO_SUCH_PAGE);
        if (int32_t status = driver.PageOpen(instance.get(), &page, 1, PDA_PAGE_READ); status != 0) {
            page = nullptr;
            throw Failure("cannot open its page", status);
        }
        if (int32_t status = ReadPageAttributes(driver.PageTags(page), watch.head, attributes); status != 0)
            throw Failure("cannot read the page's attributes", status);
    }

    // One read of the driver; the bytes it brought.
    size_t ReadPiece(uint8_t* buffer, size_t room)
    {
        if (ended || room == 0) return 0;
        int32_t ask = static_cast<int32_t>(std::min(room, kLargestTransfer));
        int32_t got = Driver().PageRead(page, buffer, ask);
        if (got < 0) {
            int32_t status = instance.LastStatus();
            if (status == ERR_END_OF_DATA) {
                ended = true;
                return 0;
            }
            throw DataReadFailure(status, shown, watch);
        }
        if (got < ask) ended = true; // the read met the end-of-data mark
        delivered += static_cast<uint64_t>(got);
        return static_cast<size_t>(got);
    }

    void Rewind()
    {
        Driver().PageReset(page);
        delivered = 0;
        ended = false;
    }

    // Reads from the first data byte to the end, handing each piece on, and
    // learns the data's size on the way (and the watch its chunks).
    template <typename Keep> void ReadThrough(Keep keep)
    {
        Rewind();
        std::vector<uint8_t> piece(kTransferSize);
        while (size_t got = ReadPiece(piece.data(), piece.size())) keep(piece.data(), got);
        size = delivered;
    }

    // Learns the size and chunks, and comes back to where the reader was.
    void Measure()
    {
        const uint64_t at = delivered;
        ReadThrough([](const uint8_t*, size_t) {});
        Rewind();
        std::vector<uint8_t> scratch(kTransferSize);
        for (uint64_t skipped = 0; skipped < at;)
            skipped += ReadPiece(scratch.data(), static_cast<size_t>(std::min<uint64_t>(scratch.size(), at - skipped)));
    }
};

Document::Document(std::unique_ptr<State> state) : state_(std::move(state)) {}

Document::Document(const std::string& name) : state_(std::make_unique<State>())
{
    state_->name = name;
    state_->shown = DisplayName(name);
    if (NamesLocalFile(name) && LocalPath(name).size() > kMaxDriverName) {
        const std::string path = LocalPath(name);
        state_->longPath.fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        if (state_->longPath.fd < 0) {
            const int failure = errno;
            if (std::optional<Error> refusal = LocalFileRefusal(ERR_OPEN_FAILED, path, state_->shown)) throw *refusal;
            throw Error(ERR_OPEN_FAILED, state_->shown, "cannot open it", std::strerror(failure), failure);
        }
        state_->watch.descriptor = state_->longPath.fd;
        state_->driverName = kLongPathStandIn;
    }
    state_->Open(kOpenForReading);
}

namespace {

// The name the driver is given for a document the library holds: the
// caller's name for it, within the driver's kMaxDriverName characters.
std::string HeldName(const std::string& displayName, const char* fallback)
{
    return displayName.empty() ? fallback : displayName.substr(0, kMaxDriverName);
}

} // namespace

Document Document::FromDescriptor(int fd, const std::string& displayName)
{
    auto state = std::make_unique<State>();
    state->name = HeldName(displayName, "descriptor");
    state->shown = displayName;
    state->input = std::make_unique<DescriptorInput>(fd, displayName);
    if (state->input->seekable() >= 0) state->watch.descriptor = state->input->seekable();
    else state->watch.memory = std::make_shared<std::vector<uint8_t>>(std::move(state->input->gathered()));
    state->Open(kOpenForReading);
    return Document(std::move(state));
}

Document Document::FromMemory(std::span<const uint8_t> bytes, const std::string& displayName)
{
    auto state = std::make_unique<State>();
    state->name = HeldName(displayName, "memory");
    state->shown = displayName;
    try {
        state->watch.memory = std::make_shared<std::vector<uint8_t>>(bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        throw Error(ERR_NO_MEMORY, displayName, "cannot copy the document");
    }
    state->Open(kOpenForReading);
    return Document(std::move(state));
}

Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

// Every call but assignment and destruction goes through here.
Document::State& Document::held() const { return Held(state_, "Document"); }

const std::string& Document::name() const { return held().name; }

const PageAttributes& Document::attributes() const { return held().attributes; }

uint64_t Document::dataSize()
{
    State& s = held();
    if (!s.size) s.Measure();
    return *s.size;
}

int32_t Document::chunkCount()
{
    State& s = held();
    if (!s.size || !s.watch.chunks.settled()) s.Measure();
    return s.watch.chunks.chunks();
}

size_t Document::Read(std::span<uint8_t> buffer)
{
    State& s = held();
    size_t done = 0;
    while (done < buffer.size() && !s.ended) done += s.ReadPiece(buffer.data() + done, buffer.size() - done);
    return done;
}

void Document::Rewind() { held().Rewind(); }

std::vector<uint8_t> Document::ReadData()
{
    std::vector<uint8_t> data;
    held().ReadThrough([&](const uint8_t* piece, size_t count) { data.insert(data.end(), piece, piece + count); });
    return data;
}

Page Document::ReadPage() { return {attributes(), ReadData()}; }

Bitmap Document::Decode() { return DecodePage(attributes(), ReadData()); }

RowDecoder Document::Rows() { return RowDecoder(attributes(), ReadData()); }

} // namespace lumpda
