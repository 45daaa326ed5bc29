// The in-memory stream module: named streams that live in this process's
// memory, served through a stream table of version 3. A stream written through
// one handle is seen at once through every other handle open on it. The
// reserved value, the user value, the base and the share bits of a mode are
// not used: streams in memory are always shared. The streams live as long as
// the process does.
#include <new>

#include "lumpda_iofns.h"
#include "lumpda_status.h"
#include "memory_store.h"

namespace {

// Never destroyed: a host may close its streams, or open them again, from an
// atexit handler or a static destructor that runs after this module's own
// destructors would have. The system takes the memory back with the process.
MemoryStore& Store()
{
    static MemoryStore* const store = new MemoryStore;
    return *store;
}

// Nothing is thrown out of the module: a failed allocation is a status.
template <typename Operation>
int32_t Guarded(Operation operation) noexcept
{
    try {
        return operation(Store());
    } catch (const std::bad_alloc&) {
        return ERR_NO_MEMORY;
    } catch (...) {
        return ERR_IO_FAILURE;
    }
}

StreamHandle MemCreate(const char* name, int32_t, int32_t, const char*, uint32_t attributes)
{
    return Guarded([&](MemoryStore& store) { return store.Create(name, attributes); });
}

int32_t MemDelete(const char* name, int32_t)
{
    return Guarded([&](MemoryStore& store) { return store.Delete(name); });
}

StreamHandle MemOpen(const char* name, int32_t, int32_t, const char*, uint32_t mode)
{
    return Guarded([&](MemoryStore& store) { return store.Open(name, mode); });
}

int32_t MemClose(StreamHandle handle)
{
    return Guarded([&](MemoryStore& store) { return store.Close(handle); });
}

int32_t MemWrite(StreamHandle handle, const void* buffer, uint32_t count)
{
    return Guarded([&](MemoryStore& store) { return store.Write(handle, buffer, count); });
}

int32_t MemRead(StreamHandle handle, void* buffer, uint32_t count)
{
    return Guarded([&](MemoryStore& store) { return store.Read(handle, buffer, count); });
}

int32_t MemSeek(StreamHandle handle, int32_t offset, int32_t origin)
{
    return Guarded([&](MemoryStore& store) { return store.Seek(handle, offset, origin); });
}

constexpr IOFns kMemoryStreamTable = {IOFNS_VERSION, MemCreate, MemDelete, MemOpen, MemClose,
                                      MemWrite,      MemRead,   MemSeek,   {}};

} // namespace

extern "C" __attribute__((visibility("default"))) const IOFns* RIOGetIOFuncs(void)
{
    return &kMemoryStreamTable;
}
