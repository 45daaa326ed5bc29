// TiffPages: PDA pages as the directories of a TIFF, each page's bytes its
// directory's strip.
#include "tiff_conversion.h"
#include "tiff_page_writer.h"

using lumpda::Error;

namespace {

constexpr const char* kCannotWrite = "cannot write the TIFF";

} // namespace

TiffPages::TiffPages(std::function<TiffHandle()> open, std::string shown)
    : open_(std::move(open)), shown_(std::move(shown))
{
}

void TiffPages::Append(const lumpda::Page& page)
{
    // count_ grows only after a page is written, so this is the number of the page being tried.
    const std::string number = "page " + std::to_string(count_ + 1) + ": ";
    if (!failure_.empty()) throw Error(ERR_WRITE_FAILED, shown_, kCannotWrite, failure_);
    // Checked before the TIFF is opened and not kept in failure_, so a refused page does not stop
    // a later one.
    if (std::string refusal = TiffPageRefusal(page.attributes); !refusal.empty())
        throw Error(ERR_INVALID_PARAMETER, shown_, kCannotWrite, number + refusal);
    if (!tiff_) {
        tiff_ = open_();
        if (!tiff_) throw Error(ERR_WRITE_FAILED, shown_, kCannotWrite, tiff_.TakeError());
    }
    if (std::string problem = WriteTiffPage(tiff_.get(), page.attributes, page.data); !problem.empty()) {
        // Kept for good: later calls to Append and Finish throw this same text.
        failure_ = number + problem;
        throw Error(ERR_WRITE_FAILED, shown_, kCannotWrite, failure_);
    }
    ++count_;
}

int64_t TiffPages::Finish()
{
    if (!failure_.empty()) throw Error(ERR_WRITE_FAILED, shown_, kCannotWrite, failure_);
    if (count_ == 0)
        throw Error(ERR_INVALID_PARAMETER, shown_, "cannot write a TIFF of no pages", "a TIFF holds one page or more");
    // Flushed apart from closing because TIFFClose returns no result, and a failed last write
    // would go unnoticed.
    if (TIFFFlush(tiff_.get()) != 1) {
        failure_ = "cannot finish it (" + tiff_.TakeError() + ")";
        throw Error(ERR_WRITE_FAILED, shown_, kCannotWrite, failure_);
    }
    // Read after the flush, which may itself write and so move the end.
    const int64_t end = tiff_.WrittenEnd();
    tiff_.reset();
    return end;
}
