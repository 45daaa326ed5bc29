#include "tiff_handle.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

// What one handle reads and writes, and what libtiff said of it. libtiff
// gets it as the client data of its procedures and as the user data of its
// error and warning handlers.
struct TiffClient {
    // A descriptor, read and written at `start` + the TIFF's offsets...
    int fd = -1;
    bool ownsFd = false;
    off_t start = 0;
    // ... or bytes in memory.
    std::vector<uint8_t>* memory = nullptr;

    uint64_t position = 0; // the TIFF's offset that the next read or write takes
    uint64_t end = 0;      // just past the last byte written
    void* mapped = nullptr; // a descriptor's mapping, while libtiff holds it
    size_t mappedBytes = 0;

    std::string lastError;
    std::string firstWarning;

    ~TiffClient()
    {
        if (ownsFd && fd >= 0) close(fd);
    }
};

namespace {

TiffClient& ClientOf(thandle_t handle) { return *static_cast<TiffClient*>(handle); }

std::string MessageText(const char* module, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    return module ? std::string(module) + ": " + text : text;
}

// libtiff's handlers for the handle: the message stays with it, and the
// process-wide handlers are not called (the non-zero return says so).
int KeepError(TIFF*, void* client, const char* module, const char* format, va_list args)
{
    static_cast<TiffClient*>(client)->lastError = MessageText(module, format, args);
    return 1;
}

int KeepFirstWarning(TIFF*, void* client, const char* module, const char* format, va_list args)
{
    std::string& warning = static_cast<TiffClient*>(client)->firstWarning;
    if (warning.empty()) warning = MessageText(module, format, args);
    return 1;
}

uint64_t SizeOf(const TiffClient& client)
{
    if (client.memory) return client.memory->size();
    struct stat file {};
    if (fstat(client.fd, &file) != 0 || file.st_size < client.start) return 0;
    return static_cast<uint64_t>(file.st_size - client.start);
}

tmsize_t ClientRead(thandle_t handle, void* buffer, tmsize_t size)
{
    TiffClient& client = ClientOf(handle);
    if (client.memory) {
        const std::vector<uint8_t>& bytes = *client.memory;
        const uint64_t available = client.position < bytes.size() ? bytes.size() - client.position : 0;
        const uint64_t count = std::min<uint64_t>(available, static_cast<uint64_t>(size));
        if (count) std::memcpy(buffer, bytes.data() + client.position, count);
        client.position += count;
        return static_cast<tmsize_t>(count);
    }
    for (;;) {
        ssize_t n = pread(client.fd, buffer, static_cast<size_t>(size), client.start + static_cast<off_t>(client.position));
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) client.position += static_cast<uint64_t>(n);
        return n;
    }
}

tmsize_t ClientWrite(thandle_t handle, void* buffer, tmsize_t size)
{
    TiffClient& client = ClientOf(handle);
    const char* bytes = static_cast<const char*>(buffer);
    if (client.memory) {
        const uint64_t end = client.position + static_cast<uint64_t>(size);
        try {
            if (end > client.memory->size()) client.memory->resize(end);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        if (size > 0) std::memcpy(client.memory->data() + client.position, bytes, static_cast<size_t>(size));
        client.position = end;
        client.end = std::max(client.end, end);
        return size;
    }
    for (tmsize_t done = 0; done < size;) {
        ssize_t n = pwrite(client.fd, bytes + done, static_cast<size_t>(size - done),
                           client.start + static_cast<off_t>(client.position));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        done += n;
        client.position += static_cast<uint64_t>(n);
    }
    client.end = std::max(client.end, client.position);
    return size;
}

toff_t ClientSeek(thandle_t handle, toff_t offset, int whence)
{
    TiffClient& client = ClientOf(handle);
    const uint64_t base = whence == SEEK_CUR ? client.position : whence == SEEK_END ? SizeOf(client) : 0;
    client.position = base + offset;
    return client.position;
}

int LeaveToOwner(thandle_t) { return 0; } // the handle closes what it owns, after libtiff is done

toff_t ClientSize(thandle_t handle) { return SizeOf(ClientOf(handle)); }

// libtiff reads a TIFF opened for reading through a mapping when it can, so
// that a strip needs no buffer of its size: the bytes in memory, or a
// regular file mapped from the page its first byte lies in.
int ClientMap(thandle_t handle, void** base, toff_t* size)
{
    TiffClient& client = ClientOf(handle);
    if (client.memory) {
        *base = client.memory->data();
        *size = client.memory->size();
        return !client.memory->empty();
    }
    struct stat file {};
    if (fstat(client.fd, &file) != 0 || !S_ISREG(file.st_mode) || file.st_size <= client.start) return 0;
    const off_t pageStart = client.start - client.start % sysconf(_SC_PAGESIZE);
    const size_t bytes = static_cast<size_t>(file.st_size - pageStart);
    void* mapped = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, client.fd, pageStart);
    if (mapped == MAP_FAILED) return 0;
    client.mapped = mapped;
    client.mappedBytes = bytes;
    *base = static_cast<char*>(mapped) + (client.start - pageStart);
    *size = static_cast<toff_t>(file.st_size - client.start);
    return 1;
}

void ClientUnmap(thandle_t handle, void*, toff_t)
{
    TiffClient& client = ClientOf(handle);
    if (client.mapped) munmap(client.mapped, client.mappedBytes);
    client.mapped = nullptr;
}

} // namespace

TiffHandle OpenTiff(std::unique_ptr<TiffClient> client, const std::string& name, const char* mode)
{
    TiffHandle handle;
    TIFFOpenOptions* options = client->lastError.empty() ? TIFFOpenOptionsAlloc() : nullptr;
    if (!client->lastError.empty()) {
        // A client that could not be made ready opens nothing; its message says why.
    } else if (!options) {
        client->lastError = "cannot make libtiff's open options";
    } else {
        TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, client.get());
        TIFFOpenOptionsSetWarningHandlerExtR(options, KeepFirstWarning, client.get());
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, kTiffMaxSingleAllocation);
        handle.tiff_ = TIFFClientOpenExt(name.c_str(), mode, client.get(), ClientRead, ClientWrite, ClientSeek,
                                         LeaveToOwner, ClientSize, ClientMap, ClientUnmap, options);
        TIFFOpenOptionsFree(options);
    }
    if (handle.tiff_ && client->fd >= 0) TIFFSetFileno(handle.tiff_, client->fd);
    handle.client_ = std::move(client);
    return handle;
}

TiffHandle::TiffHandle() = default;
TiffHandle::~TiffHandle() { reset(); }
TiffHandle::TiffHandle(TiffHandle&& other) noexcept
    : client_(std::move(other.client_)), tiff_(std::exchange(other.tiff_, nullptr))
{
}

TiffHandle& TiffHandle::operator=(TiffHandle&& other) noexcept
{
    if (this != &other) {
        reset();
        client_ = std::move(other.client_);
        tiff_ = std::exchange(other.tiff_, nullptr);
    }
    return *this;
}

void TiffHandle::reset()
{
    if (tiff_) TIFFClose(tiff_);
    tiff_ = nullptr;
}

int64_t TiffHandle::WrittenEnd() const
{
    return client_ ? static_cast<int64_t>(client_->start) + static_cast<int64_t>(client_->end) : 0;
}

std::string TiffHandle::TakeError() { return client_ ? std::exchange(client_->lastError, {}) : ""; }

std::string TiffHandle::TakeWarning() { return client_ ? std::exchange(client_->firstWarning, {}) : ""; }

std::string TakeTiffError(TIFF* tiff) { return std::exchange(ClientOf(TIFFClientdata(tiff)).lastError, {}); }

std::string TakeTiffWarning(TIFF* tiff) { return std::exchange(ClientOf(TIFFClientdata(tiff)).firstWarning, {}); }

TiffHandle OpenTiffOnDescriptor(int fd, bool owned, const std::string& name, const char* mode)
{
    auto client = std::make_unique<TiffClient>();
    client->fd = fd;
    client->ownsFd = owned;
    client->start = lseek(fd, 0, SEEK_CUR);
    if (client->start < 0) client->lastError = name + ": cannot seek in it (" + std::strerror(errno) + ")";
    return OpenTiff(std::move(client), name, mode);
}

TiffHandle OpenTiffInMemory(std::vector<uint8_t>& bytes, const char* mode)
{
    auto client = std::make_unique<TiffClient>();
    client->memory = &bytes;
    return OpenTiff(std::move(client), "memory", mode);
}

std::string ReadTiffBytes(TIFF* tiff, uint64_t offset, uint64_t count, std::vector<uint8_t>& bytes)
{
    TiffClient& client = ClientOf(TIFFClientdata(tiff));
    // A damaged byte count may claim far more than the file holds: it is
    // checked before room is made for it.
    const uint64_t size = SizeOf(client);
    if (offset > size || count > size - offset) return "the file ends inside the strip";
    try {
        bytes.resize(count);
    } catch (const std::bad_alloc&) {
        return "the strip of " + std::to_string(count) + " bytes does not fit in memory";
    }
    const uint64_t kept = client.position;
    client.position = offset;
    uint64_t done = 0;
    while (done < count) {
        const tmsize_t got = ClientRead(&client, bytes.data() + done, static_cast<tmsize_t>(count - done));
        if (got < 0) {
            client.position = kept;
            return std::string("cannot read the strip: ") + std::strerror(errno);
        }
        if (got == 0) break;
        done += static_cast<uint64_t>(got);
    }
    client.position = kept;
    return done == count ? "" : "the file ends inside the strip";
}
