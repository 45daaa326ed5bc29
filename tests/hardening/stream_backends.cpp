/*
 * Gives tests one interface over three kinds of stream, so the same document work can run on each.
 * MakeBackend builds the object for a kind; the test then works through its Table under
 * DocumentName and afterwards asks DocumentBytes and OpenStreams what was left behind. Local files
 * are inspected without going through the table, while module streams can be read back only
 * through it. Reset clears the document between runs.
 */
#include "stream_backends.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "lumpda.h"
#include "pda_host.h"
#include "memory_streams.h"
#include "temp_dir.h"

namespace {

// Holds no state of its own: the streams belong to MemoryStreams, so Reset clears those of every
// MemoryBackend.
class MemoryBackend : public StreamBackend {
public:
    const IOFns& Table() const override { return MemoryStreams::Table(); }
    std::string NameOf(const std::string& leaf) const override { return leaf; }
    Bytes DocumentBytes() const override { return MemoryStreams::Get(DocumentName()); }
    int OpenStreams() const override { return MemoryStreams::OpenCount(); }
    void Reset() override { MemoryStreams::Clear(); }
};

class LocalFileBackend : public StreamBackend {
public:
    // descriptors_ is declared last and so initialised last, which puts anything the folder and
    // the table opened into the baseline.
    LocalFileBackend() : table_(PdaHost::DefaultTable()), descriptors_(OpenDescriptorCount()) {}
    const IOFns& Table() const override { return table_; }
    std::string NameOf(const std::string& leaf) const override { return folder_.File(leaf); }
    Bytes DocumentBytes() const override
    {
        std::ifstream in(DocumentName(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Counts any descriptor opened since construction, not only streams: a baseline of 12 and 14
    // now gives 2.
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

class MemModuleBackend : public StreamBackend {
public:
    const IOFns& Table() const override { return table_; }
    std::string NameOf(const std::string& leaf) const override { return "mem://hardening/" + leaf; }
    Bytes DocumentBytes() const override
    {
        Bytes bytes;
        StreamHandle stream = table_.Open(DocumentName().c_str(), 0, 0, nullptr, IO_OPEN_READ);
        // A document that can't be opened reads as empty, as a missing local file does.
        if (stream <= 0) return bytes;
        uint8_t piece[4096];
        for (int32_t moved; (moved = table_.Read(stream, piece, sizeof piece)) > 0;)
            bytes.insert(bytes.end(), piece, piece + moved);
        table_.Close(stream);
        return bytes;
    }
    int OpenStreams() const override { return 0; }
    void Reset() override { table_.Delete(DocumentName().c_str(), 0); }

private:
    IOFns table_ = PdaHost::DefaultTable();
};

} // namespace

std::unique_ptr<StreamBackend> MakeBackend(BackendKind kind)
{
    switch (kind) {
    case BackendKind::Memory: return std::make_unique<MemoryBackend>();
    case BackendKind::LocalFile: return std::make_unique<LocalFileBackend>();
    case BackendKind::MemModule: return std::make_unique<MemModuleBackend>();
    }
    return nullptr;
}

std::vector<BackendKind> DefaultTableBackends() { return {BackendKind::LocalFile, BackendKind::MemModule}; }

std::vector<BackendKind> AvailableBackends()
{
    std::vector<BackendKind> kinds = DefaultTableBackends();
    kinds.insert(kinds.begin(), BackendKind::Memory);
    return kinds;
}

const char* BackendName(BackendKind kind)
{
    switch (kind) {
    case BackendKind::Memory: return "Memory";
    case BackendKind::LocalFile: return "LocalFile";
    case BackendKind::MemModule: return "MemModule";
    }
    return "Unknown";
}

// The iterator's own descriptor on the folder is listed too. It adds one to every call, so it
// cancels out when two counts are compared.
int OpenDescriptorCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

