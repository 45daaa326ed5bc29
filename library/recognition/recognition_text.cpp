// RecognitionText: the conversions' text targets written from pages read by
// the thread's engine, a page at a time through the output's descriptor, and
// the words of a PDF's text layer.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lumpda_recognition.hpp"
#include "lumpda_status.h"
#include "text_formats.h"

namespace lumpda {
namespace {

void WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            throw Error(ERR_WRITE_FAILED, "", "the text cannot be written", std::strerror(errno), errno);
        done += static_cast<size_t>(wrote);
    }
}

std::unique_ptr<TextFormat> FormatOf(Target target)
{
    switch (target) {
    case Target::Hocr: return HocrFormat();
    case Target::Words: return WordsJsonFormat();
    default: return PlainTextFormat();
    }
}

class RecognitionWriter : public PageTextWriter {
public:
    RecognitionWriter(Target target, int fd, const std::string& title, RecognitionOptions options)
        : format_(FormatOf(target)), fd_(fd), options_(std::move(options))
    {
        WriteAll(fd_, format_->Head(title));
    }

    void AddPage(Document& page, const std::string& source) override
    {
        WriteAll(fd_, format_->Page(Recognize(page, options_), ++pages_, source));
    }

    void Finish() override { WriteAll(fd_, format_->Tail()); }

private:
    std::unique_ptr<TextFormat> format_;
    int fd_;
    RecognitionOptions options_;
    int pages_ = 0;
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
