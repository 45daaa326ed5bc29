// TiffReader: a TIFF file's pages imported one at a time, each as ImportTiff
// imports it, the file open between them.
#include "display_name.h"
#include "document_names.h"
#include "tiff_conversion.h"

namespace lumpda {

struct TiffReader::State {
    std::string shown;
    TiffHandle tiff;
    int pages = 0;
};

TiffReader::TiffReader(const std::string& name) : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.shown = DisplayName(name);
    if (!NamesLocalFile(name))
        throw Error(ERR_NOT_SUPPORTED, s.shown, "TIFF files are read from local paths or file:// names");
    s.tiff = OpenTiffInput(name, s.shown);
    s.pages = TIFFNumberOfDirectories(s.tiff.get());
}

TiffReader::~TiffReader() = default;
TiffReader::TiffReader(TiffReader&&) noexcept = default;
TiffReader& TiffReader::operator=(TiffReader&&) noexcept = default;

int TiffReader::pageCount() const { return state_ ? state_->pages : 0; }

ImportedPage TiffReader::ReadPage(int n, Fit fit)
{
    if (!state_) throw Error(ERR_INVALID_PARAMETER, "", "cannot read a page of a TIFF reader that was moved away");
    State& s = *state_;
    if (n < 1 || n > s.pages)
        throw Error(ERR_INVALID_PARAMETER, s.shown, "has no page " + std::to_string(n),
                    "its pages run from 1 to " + std::to_string(s.pages));
    return ImportTiffPage(s.tiff.get(), nullptr, fit, s.shown, n, s.pages);
}

} // namespace lumpda
