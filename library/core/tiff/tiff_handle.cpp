#include "tiff_handle.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

thread_local std::string lastTiffError;
thread_local std::string firstTiffWarning;

std::string MessageText(const char* module, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    return module ? std::string(module) + ": " + text : text;
}

void KeepError(const char* module, const char* format, va_list args)
{
    lastTiffError = MessageText(module, format, args);
}

void KeepFirstWarning(const char* module, const char* format, va_list args)
{
    if (firstTiffWarning.empty()) firstTiffWarning = MessageText(module, format, args);
}

// A growing byte buffer with a position, as libtiff's client procedures see it.
struct MemoryFile {
    std::vector<uint8_t>* bytes;
    uint64_t position = 0;
};

tmsize_t MemoryRead(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    uint64_t available = file->position < file->bytes->size() ? file->bytes->size() - file->position : 0;
    uint64_t count = std::min<uint64_t>(available, static_cast<uint64_t>(size));
    if (count) std::memcpy(buffer, file->bytes->data() + file->position, count);
    file->position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t MemoryWrite(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    uint64_t end = file->position + static_cast<uint64_t>(size);
    if (end > file->bytes->size()) file->bytes->resize(end);
    if (size > 0) std::memcpy(file->bytes->data() + file->position, buffer, static_cast<size_t>(size));
    file->position = end;
    return size;
}

toff_t MemorySeek(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(handle);
    uint64_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->bytes->size() : 0;
    file->position = base + offset;
    return file->position;
}

int MemoryClose(thandle_t handle)
{
    delete static_cast<MemoryFile*>(handle);
    return 0;
}

toff_t MemorySize(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes->size(); }

// A descriptor as libtiff's client procedures see it; the caller closes it.
int DescriptorOf(thandle_t handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }

tmsize_t DescriptorRead(thandle_t handle, void* buffer, tmsize_t size)
{
    for (;;) {
        ssize_t n = read(DescriptorOf(handle), buffer, static_cast<size_t>(size));
        if (n >= 0 || errno != EINTR) return n;
    }
}

tmsize_t DescriptorWrite(thandle_t handle, void* buffer, tmsize_t size)
{
    const char* bytes = static_cast<const char*>(buffer);
    for (tmsize_t done = 0; done < size;) {
        ssize_t n = write(DescriptorOf(handle), bytes + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        done += n;
    }
    return size;
}

toff_t DescriptorSeek(thandle_t handle, toff_t offset, int whence)
{
    return static_cast<toff_t>(lseek(DescriptorOf(handle), static_cast<off_t>(offset), whence));
}

int LeaveOpen(thandle_t) { return 0; }

toff_t DescriptorSize(thandle_t handle)
{
    struct stat s {};
    return fstat(DescriptorOf(handle), &s) == 0 ? static_cast<toff_t>(s.st_size) : 0;
}

int NoMap(thandle_t, void**, toff_t*) { return 0; }
void NoUnmap(thandle_t, void*, toff_t) {}

} // namespace

void InstallTiffMessageHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(KeepError);
        TIFFSetWarningHandler(KeepFirstWarning);
    });
}

std::string TakeTiffError()
{
    std::string error;
    error.swap(lastTiffError);
    return error;
}

std::string TakeTiffWarning()
{
    std::string warning;
    warning.swap(firstTiffWarning);
    return warning;
}

TiffHandle OpenTiffFile(const std::string& path, const char* mode)
{
    InstallTiffMessageHandlers();
    return TiffHandle(TIFFOpen(path.c_str(), mode));
}

TiffHandle OpenTiffOnDescriptor(int fd, const std::string& name, const char* mode)
{
    InstallTiffMessageHandlers();
    auto* handle = reinterpret_cast<thandle_t>(static_cast<intptr_t>(fd));
    TIFF* tiff = TIFFClientOpen(name.c_str(), mode, handle, DescriptorRead, DescriptorWrite, DescriptorSeek,
                                LeaveOpen, DescriptorSize, NoMap, NoUnmap);
    if (tiff) TIFFSetFileno(tiff, fd);
    return TiffHandle(tiff);
}

TiffHandle OpenTiffInMemory(std::vector<uint8_t>& bytes, const char* mode)
{
    InstallTiffMessageHandlers();
    auto* file = new MemoryFile{&bytes};
    TIFF* tiff = TIFFClientOpen("memory", mode, file, MemoryRead, MemoryWrite, MemorySeek, MemoryClose,
                                MemorySize, NoMap, NoUnmap);
    if (!tiff) delete file; // libtiff does not call the close procedure when the open fails
    return TiffHandle(tiff);
}
