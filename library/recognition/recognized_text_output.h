// The recognised text of a document's pages written to a descriptor in the
// format of a text target (plain text, hOCR, JSON words): the head at once, a
// page at a time, the tail at Finish. The descriptor stays open.
#pragma once

#include <memory>
#include <string>

#include "lumpda_recognition.hpp"
#include "text_formats.h"

namespace lumpda {

class RecognizedTextOutput {
public:
    // Target::Hocr and Target::Words name their formats; any other is plain text.
    RecognizedTextOutput(Target target, int fd, const std::string& title);
    // `source` names the page as the job does.
    void AddPage(const RecognizedPage& page, const std::string& source);
    void Finish();

private:
    std::unique_ptr<TextFormat> format_;
    int fd_;
    int pages_ = 0;
};

} // namespace lumpda
