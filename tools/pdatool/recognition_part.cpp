#include "recognition_part.h"

#include <memory>
#include <utility>

#include "module_entries.h"

namespace {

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
