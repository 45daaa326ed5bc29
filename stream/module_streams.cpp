// The stream-scheme table: a name that begins with a row's prefix is handed,
// operation by operation, to the stream table of the row's module.
#include "module_streams.h"

#include <cstring>
#include <mutex>

#include "lumpda_iofns.h"
#include "lumpda_status.h"
#include "map_last_error.h"
#include "module_loader.h"
#include "stream_name.h"
#include "stream_record.h"

// One row of the stream-scheme table. The prefix and module are constant; the
// rest is filled once, by the first resolution of a name with this prefix. A
// module that failed to load or was refused leaves both null for good.
struct StreamScheme {
    const char* prefix;
    const char* module;
    std::once_flag loadOnce{};
    platform::Module* moduleHandle = nullptr; // held until the process ends
    const IOFns* moduleTable = nullptr;       // the accepted table
};

namespace {

constexpr char kModuleEntry[] = "RIOGetIOFuncs";
constexpr uint16_t kOldestModuleTable = 3;
// Only the low 16 bits of a module's stream handle are kept in the record.
constexpr StreamHandle kLastModuleStream = INT16_MAX;

StreamScheme gStreamSchemes[] = {
    {"mem://", "roradad"},
};

// Loads the row's module and asks it for its table. A refused module is
// unloaded again at once: no stream can have been opened through it yet.
void LoadSchemeModule(StreamScheme& row)
{
    platform::Module* module = platform::LoadModule(row.module);
    if (!module) return;
    const auto entry = reinterpret_cast<RIOGetIOFuncsFn>(platform::ModuleEntry(module, kModuleEntry));
    const IOFns* table = entry ? entry() : nullptr;
    if (!table || table->version < kOldestModuleTable) {
        platform::FreeModule(module);
        return;
    }
    row.moduleHandle = module;
    row.moduleTable = table;
}

StreamScheme* FindRow(const char* name)
{
    for (StreamScheme& row : gStreamSchemes)
        if (std::strncmp(name, row.prefix, std::strlen(row.prefix)) == 0) return &row;
    return nullptr;
}

const IOFns* ModuleTable(const StreamScheme* row)
{
    return row ? row->moduleTable : nullptr;
}

// Keeps a module's handle in the record when it fits in 1..32767.
bool KeepModuleStream(StreamRecord* record, const IOFns& table, StreamHandle moduleStream)
{
    if (moduleStream > kLastModuleStream) {
        if (table.Close) table.Close(moduleStream);
        return false;
    }
    if (moduleStream <= 0) return false;
    record->moduleStream = static_cast<int16_t>(moduleStream);
    return true;
}

} // namespace

const StreamScheme* FindStreamScheme(const char* name) { return FindRow(name); }

const StreamScheme* ResolveStreamScheme(char* name, StreamRecord* record)
{
    NormaliseStreamName(name);
    StreamScheme* row = FindRow(name);
    if (row) std::call_once(row->loadOnce, LoadSchemeModule, *row);
    if (record) record->scheme = row;
    return row;
}

int32_t ModuleStreamCreate(StreamRecord* record, const char* name, int32_t reserved, int32_t user,
                           const char* base, uint32_t attributes)
{
    const IOFns* table = ModuleTable(record->scheme);
    if (table && table->Create &&
        KeepModuleStream(record, *table, table->Create(name, reserved, user, base, attributes)))
        return 0;
    return MapLastError(ERR_CREATE_FAILED);
}

int32_t ModuleStreamOpen(StreamRecord* record, const char* name, int32_t reserved, int32_t user,
                         const char* baseUrl, uint32_t mode)
{
    const IOFns* table = ModuleTable(record->scheme);
    if (table && table->Open && KeepModuleStream(record, *table, table->Open(name, reserved, user, baseUrl, mode)))
        return 0;
    return ERR_OPEN_FAILED;
}

int32_t ModuleStreamClose(StreamRecord* record, bool* recordReleased)
{
    const IOFns* table = ModuleTable(record->scheme);
    *recordReleased = table && table->Close;
    return *recordReleased ? table->Close(record->moduleStream) : MapLastError(ERR_NOT_SUPPORTED);
}

int32_t ModuleStreamWrite(StreamRecord* record, const void* buffer, uint32_t count)
{
    const IOFns* table = ModuleTable(record->scheme);
    return table && table->Write ? table->Write(record->moduleStream, buffer, count) : MapLastError(ERR_NOT_SUPPORTED);
}

int32_t ModuleStreamRead(StreamRecord* record, void* buffer, uint32_t count)
{
    const IOFns* table = ModuleTable(record->scheme);
    return table && table->Read ? table->Read(record->moduleStream, buffer, count) : MapLastError(ERR_NOT_SUPPORTED);
}

int32_t ModuleStreamSeek(StreamRecord* record, int32_t offset, int32_t origin)
{
    const IOFns* table = ModuleTable(record->scheme);
    return table && table->Seek ? table->Seek(record->moduleStream, offset, origin) : MapLastError(ERR_NOT_SUPPORTED);
}

int32_t ModuleStreamDelete(const StreamScheme* row, const char* name, int32_t reserved)
{
    const IOFns* table = ModuleTable(row);
    return table && table->Delete ? table->Delete(name, reserved) : MapLastError(ERR_NOT_SUPPORTED);
}
