// TIFF pages made into PDA pages and PDA pages into TIFF pages, below the
// public TiffReader and TiffWriter, for callers that hold a TIFF handle.
#pragma once

#include <functional>
#include <string>

#include "lumpda.hpp"
#include "tiff_handle.h"

// Page n (from 1) of the `pages` of the open TIFF as a PDA page. Error names
// `shown`, and the page when there are several.
lumpda::ImportedPage ImportTiffPage(TIFF* tiff, lumpda::Fit fit, const std::string& shown, int n, int pages);

// PDA pages appended to a TIFF written through `open`, a directory each.
// The TIFF is opened for the first page a TIFF can carry, so that nothing
// is written (not even libtiff's header) for none. Errors name `shown` and
// the page's number.
class TiffPages {
public:
    TiffPages(std::function<TiffHandle()> open, std::string shown);

    int count() const { return count_; }
    // Throws lumpda::Error: ERR_INVALID_PARAMETER for attributes a TIFF page
    // cannot carry (nothing is written), ERR_WRITE_FAILED when writing fails
    // (the TIFF then takes no more pages).
    void Append(const lumpda::Page& page);
    // Writes out what libtiff still holds and closes the TIFF. For a TIFF
    // on a descriptor: the offset just past its last byte. Throws
    // lumpda::Error: ERR_INVALID_PARAMETER for a TIFF of no page, ERR_WRITE_FAILED.
    int64_t Finish();

private:
    std::function<TiffHandle()> open_;
    TiffHandle tiff_;
    std::string shown_;
    int count_ = 0;
    std::string failure_; // why writing failed, after which nothing more is written
};
