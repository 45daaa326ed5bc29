/*
 * Sends the pieces a text format makes straight to a descriptor, holding none back: calls must
 * therefore come in page order, with Finish once and last.
 */
#include "recognized_text_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lumpda_status.h"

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
        // A write may take only part of the bytes; the next round goes on after them.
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

} // namespace

RecognizedTextOutput::RecognizedTextOutput(Target target, int fd, const std::string& title)
    : format_(FormatOf(target)), fd_(fd)
{
    WriteAll(fd_, format_->Head(title));
}

void RecognizedTextOutput::AddPage(const RecognizedPage& page, const std::string& source)
{
    // Counted before use, so the first page is 1, for which the text and JSON formats leave out
    // their separator.
    WriteAll(fd_, format_->Page(page, ++pages_, source));
}

void RecognizedTextOutput::Finish() { WriteAll(fd_, format_->Tail()); }

} // namespace lumpda
