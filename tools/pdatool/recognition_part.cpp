#include "recognition_part.h"

#include <malloc.h>

#include <memory>
#include <utility>

#include "module_entries.h"

namespace {

// The engine allocates and frees images of a few MiB for every page. The
// allocator's default gives blocks that large their own mapping, so each page
// maps, faults in and unmaps them again, and with several threads recognising
// every unmapping stops all of them to flush their address translations:
// 8 threads ran 10-20 % slower than 8 processes. Blocks up to the largest
// threshold the allocator takes stay in its heaps and are reused instead.
constexpr int kMappedBlockThreshold = 32 << 20;

class ModuleTextWriter : public lumpda::PageTextWriter {
public:
    explicit ModuleTextWriter(RecognizedTextCalls calls) : calls_(std::move(calls)) {}

    void AddPage(lumpda::Document& page, const std::string& source) override { calls_.addPage(page.ReadPage(), source); }

    void Finish() override { calls_.finish(); }

private:
    RecognizedTextCalls calls_;
};

} // namespace

std::optional<RecognitionCalls> LoadRecognition(const std::string& languages, std::string& problem)
{
    auto entry = reinterpret_cast<RecognitionEntry>(
        ModuleEntry(kRecognitionModule, kRecognitionEntry, "the recognition", problem));
    if (!entry) return std::nullopt;
    mallopt(M_MMAP_THRESHOLD, kMappedBlockThreshold);
    RecognitionCalls calls;
    entry(languages.c_str(), calls);
    return calls;
}

lumpda::PageTextOutputs RecognitionTextOf(const RecognitionCalls& calls)
{
    lumpda::PageTextOutputs outputs;
    outputs.settings = calls.settings;
    outputs.open = [open = calls.open](lumpda::Target target, int fd, const std::string& title) {
        return std::unique_ptr<lumpda::PageTextWriter>(new ModuleTextWriter(open(target, fd, title)));
    };
    outputs.pageWords = calls.pageWords;
    return outputs;
}
