#include "stream_backends.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "lumpda.h"
#include "memory_streams.h"
#include "temp_dir.h"

namespace {

class MemoryBackend : public StreamBackend {
public:
    const IOFns& Table() const override { return MemoryStreams::Table(); }
    std::string DocumentName() const override { return "sweep.pda"; }
    Bytes DocumentBytes() const override { return MemoryStreams::Get(DocumentName()); }
    int OpenStreams() const override { return MemoryStreams::OpenCount(); }
    void Reset() override { MemoryStreams::Clear(); }
};

class LocalFileBackend : public StreamBackend {
public:
    LocalFileBackend() : table_(DefaultTable()), descriptors_(OpenDescriptorCount()) {}
    const IOFns& Table() const override { return table_; }
    std::string DocumentName() const override { return folder_.File("sweep.pda"); }
    Bytes DocumentBytes() const override
    {
        std::ifstream in(DocumentName(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    int OpenStreams() const override { return OpenDescriptorCount() - descriptors_; }
    void Reset() override
    {
        std::error_code ignored;
        std::filesystem::remove(DocumentName(), ignored);
    }

private:
    TempDir folder_;
    IOFns table_;
    int descriptors_;
};

} // namespace

std::unique_ptr<StreamBackend> MakeBackend(BackendKind kind)
{
    switch (kind) {
    case BackendKind::Memory: return std::make_unique<MemoryBackend>();
    case BackendKind::LocalFile: return std::make_unique<LocalFileBackend>();
    }
    return nullptr;
}

std::vector<BackendKind> AvailableBackends() { return {BackendKind::Memory}; }

const char* BackendName(BackendKind kind)
{
    switch (kind) {
    case BackendKind::Memory: return "Memory";
    case BackendKind::LocalFile: return "LocalFile";
    }
    return "Unknown";
}

int OpenDescriptorCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

IOFns DefaultTable()
{
    IOFns table{};
    PdaInstance instance = nullptr;
    if (LumPdaNew(&instance) == 0) {
        LumPdaGetIOFns(instance, &table);
        LumPdaFree(instance);
    }
    return table;
}
