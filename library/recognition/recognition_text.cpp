// RecognitionText: the conversions' text targets written from pages read by
// the thread's engine, a page at a time through the output's descriptor, and
// the words of a PDF's text layer.
#include "recognized_text_output.h"

namespace lumpda {
namespace {

class RecognitionWriter : public PageTextWriter {
public:
    RecognitionWriter(Target target, int fd, const std::string& title, RecognitionOptions options)
        : output_(target, fd, title), options_(std::move(options))
    {
    }

    void AddPage(Document& page, const std::string& source) override
    {
        output_.AddPage(Recognize(page, options_), source);
    }

    void Finish() override { output_.Finish(); }

private:
    RecognizedTextOutput output_;
    RecognitionOptions options_;
};

std::vector<TextLayerLine> LinesOf(const RecognizedPage& page)
{
    std::vector<TextLayerLine> lines;
    for (const RecognizedBlock& block : page.blocks)
        for (const RecognizedLine& line : block.lines) {
            lines.push_back({line.box, {}});
            for (const RecognizedWord& word : line.words) lines.back().words.push_back({word.text, word.box});
        }
    return lines;
}

} // namespace

PageTextOutputs RecognitionText(const RecognitionOptions& options)
{
    PageTextOutputs outputs;
    outputs.settings = "languages " + options.languages;
    outputs.open = [options](Target target, int fd, const std::string& title) {
        return std::unique_ptr<PageTextWriter>(new RecognitionWriter(target, fd, title, options));
    };
    outputs.pageWords = [options](const PageAttributes& attributes, std::span<const uint8_t> data) {
        return LinesOf(Recognize(DecodePage(attributes, data), attributes.resolution, options));
    };
    return outputs;
}

} // namespace lumpda
