/*
 * Decides how a TIFF image becomes a PDA page, from the facts about it alone and without touching
 * pixels. A Mapper runs its checks in a fixed order, and each fills in part of one PageMapping or
 * ends the run with a refusal. What a page cannot express exactly is refused, or with lossy
 * storage changed to the nearest thing it can, with a warning. The resolution is kept as a divisor
 * of 1200 dpi, and the later steps for size and position count with it.
 */
#include "page_mapping.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kCentimetresPerInch = 2.54;
constexpr double kWholeTolerance = 1e-3;
constexpr int32_t kLossyDefaultResolution = 300;

bool IsWhole(double value) { return std::fabs(value - std::round(value)) < kWholeTolerance; }

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Made for a single Run, which moves the result out; it refers to the caller's facts and must not
// outlive them.
class Mapper {
public:
    Mapper(const TiffFacts& facts, bool lossy) : f_(facts), lossy_(lossy) {}

    PageMapping Run()
    {
        // The order matters: FitSize needs the size from CheckPixels and may lower the divisor
        // from ChooseDivisor, and PlacePage needs the final one. The first refusal skips the rest.
        if (CheckPixels() && CheckOrientation() && ChooseDivisor() && FitSize()) PlacePage();
        return std::move(m_);
    }

private:
    // Refuses, or with lossy storage warns and goes on.
    bool Inexact(const std::string& what, const std::string& lossyChange)
    {
        if (!lossy_) {
            m_.refusal = what;
            // Marks a refusal that lossy storage would have turned into a warning; those made by
            // Refuse stand either way.
            m_.inexact = true;
            return false;
        }
        m_.warnings.push_back(what + ": " + lossyChange);
        return true;
    }

    bool Refuse(const std::string& why)
    {
        m_.refusal = why;
        return false;
    }

    bool CheckPixels()
    {
        if (f_.bitsPerSample != 1 || f_.samplesPerPixel != 1)
            return Refuse("not a bilevel image (" + std::to_string(f_.bitsPerSample) + " bits per sample, " +
                          std::to_string(f_.samplesPerPixel) + " samples per pixel)");
        if (f_.photometric != PHOTOMETRIC_MINISWHITE && f_.photometric != PHOTOMETRIC_MINISBLACK)
            return Refuse("photometric interpretation " + std::to_string(f_.photometric) + " is not black and white");
        if (f_.width == 0 || f_.length == 0) return Refuse("the image is empty");
        // Compared unsigned and before the casts below, so that a huge width cannot turn negative
        // on its way to int32_t.
        if (f_.width > static_cast<uint32_t>(kMaxUnits) || f_.length > static_cast<uint32_t>(kMaxUnits))
            return Refuse("the image of " + std::to_string(f_.width) + " by " + std::to_string(f_.length) +
                          " pixels is larger than a page can be (99999 pixels at 1200 dpi)");
        m_.keepStoredBytes = StoresAsPdaData(f_);
        // A decoder is needed only when the pixels must be coded again; bytes kept as they are
        // need none.
        if (!m_.keepStoredBytes && !TIFFIsCODECConfigured(f_.compression))
            return Refuse("compression " + std::to_string(f_.compression) + " cannot be decoded");
        // Kept bytes keep their own compression and fill order, while a page coded anew is Group 4
        // with the highest bit first.
        m_.attributes.compression =
            static_cast<lumpda::Compression>(m_.keepStoredBytes ? f_.compression : COMPRESSION_CCITTFAX4);
        m_.attributes.fillOrder = m_.keepStoredBytes ? f_.fillOrder : FILLORDER_MSB2LSB;
        m_.attributes.width = static_cast<int32_t>(f_.width);
        m_.attributes.length = static_cast<int32_t>(f_.length);
        return true;
    }

    bool CheckOrientation()
    {
        if (f_.orientation == ORIENTATION_TOPLEFT) return true;
        return Inexact("orientation " + std::to_string(f_.orientation) + " has no place in a PDA page",
                       "the rows are stored as they lie, read as top-left");
    }

    // Resolutions in dots per inch, or false without a usable unit.
    bool ResolutionInDpi(double& x, double& y) const
    {
        // Any other unit gives 0, which is treated below as having no resolution.
        double perInch = f_.resolutionUnit == RESUNIT_CENTIMETER ? kCentimetresPerInch
                         : f_.resolutionUnit == RESUNIT_INCH     ? 1.0
                                                                 : 0.0;
        if (!f_.hasResolution || perInch == 0 || f_.xResolution <= 0 || f_.yResolution <= 0) return false;
        x = f_.xResolution * perInch;
        y = f_.yResolution * perInch;
        return true;
    }

    bool ChooseDivisor()
    {
        double x = 0;
        double y = 0;
        if (!ResolutionInDpi(x, y)) {
            // Set before Inexact is asked, since with lossy storage the run goes on with it: 1200
            // / 300 gives a divisor of 4.
            divisor_ = kUnitsPerInch / kLossyDefaultResolution;
            return Inexact("the image has no resolution in inches or centimetres",
                           "stored as " + std::to_string(kLossyDefaultResolution) + " dpi");
        }
        // Only x picks the divisor; when y differs, the warning says that both are stored at the
        // resolution this gives.
        divisor_ = NearestDivisor(x);
        const std::string stored = DpiText(PageDpiOf(divisor_));
        bool same = std::fabs(x - y) < kWholeTolerance;
        if (same && IsPageDpi(x, divisor_)) return true;
        if (!same)
            return Inexact("x resolution " + Number(x) + " and y resolution " + Number(y) +
                               " dpi differ (a PDA page has one resolution)",
                           "both stored as " + stored + " dpi");
        return Inexact("resolution " + DpiText(x) + " dpi is not 1200 divided by a whole number up to 99",
                       "stored as " + stored + " dpi");
    }

    // A pixel takes divisor_ units of the 99999 a side may have: 30000 pixels need 120000 at
    // divisor 4 and do not fit, but need 90000 at divisor 3 and do.
    bool Fits(int32_t pixels) const { return static_cast<int64_t>(pixels) * divisor_ <= kMaxUnits; }

    bool FitSize()
    {
        const lumpda::PageAttributes& a = m_.attributes;
        if (Fits(a.width) && Fits(a.length)) return true;
        // The side at fault and the first divisor are noted before the loop changes divisor_, as
        // the messages speak of the resolution asked for. When neither side fits, the width is
        // named.
        const char* which = Fits(a.width) ? "length" : "width";
        int32_t pixels = Fits(a.width) ? a.length : a.width;
        int32_t coarse = divisor_;
        while (divisor_ > 1 && !(Fits(a.width) && Fits(a.length))) --divisor_;
        if (!Fits(a.width) || !Fits(a.length))
            return Refuse(std::string(which) + " " + std::to_string(pixels) + " pixels does not fit a page");
        return Inexact(std::string(which) + " " + std::to_string(pixels) + " pixels does not fit at " +
                           Number(PageDpiOf(coarse)) + " dpi (at most " + std::to_string(kMaxUnits / coarse) + ")",
                       "resolution stored as " + Number(PageDpiOf(divisor_)) + " dpi to make it fit");
    }

    // A position in pixels at the stored resolution; false when it is refused.
    bool Position(const char* which, double inUnits, int32_t& pixels)
    {
        // Unlike in ResolutionInDpi, a position without a known unit is read as inches.
        double perInch = f_.resolutionUnit == RESUNIT_CENTIMETER ? kCentimetresPerInch : 1.0;
        double exact = inUnits / perInch * PageDpiOf(divisor_);
        int32_t most = kMaxUnits / divisor_;
        // Kept between 0 and the last position the page allows at this divisor, 24999 for a
        // divisor of 4.
        double nearest = std::fmin(std::fmax(std::round(exact), 0.0), most);
        pixels = static_cast<int32_t>(nearest);
        // Both tests are needed: 10.4 is not whole, while -3 is whole but was moved to 0.
        if (IsWhole(exact) && std::fabs(exact - nearest) < kWholeTolerance) return true;
        return Inexact(std::string(which) + " position " + Number(exact) + " pixels is not a whole number from 0 to " +
                           std::to_string(most),
                       "stored as " + std::to_string(pixels));
    }

    void PlacePage()
    {
        lumpda::PageAttributes& a = m_.attributes;
        a.resolution = lumpda::Divisor(divisor_);
        // The result for y needs no look, since a refusal is already noted in m_.
        if (Position("x", f_.xPosition, a.xPosition)) Position("y", f_.yPosition, a.yPosition);
    }

    const TiffFacts& f_;
    bool lossy_;
    int32_t divisor_ = 1;
    PageMapping m_;
};

} // namespace

// Tells whether the image's bytes can serve as page data unchanged: one strip, 1 bits black, and a
// coding without options that a page could not tell its reader about.
bool StoresAsPdaData(const TiffFacts& f)
{
    if (f.tiled || f.strips != 1 || f.photometric != PHOTOMETRIC_MINISWHITE) return false;
    switch (f.compression) {
    case COMPRESSION_NONE: return true;
    // Fill bits only pad each end-of-line code to a byte boundary: a decoder
    // that reads 1-D data without the option finds the same pixels.
    case COMPRESSION_CCITTFAX3: return (f.group3Options & ~uint32_t{GROUP3OPT_FILLBITS}) == 0;
    case COMPRESSION_CCITTFAX4: return f.group4Options == 0;
    default: return false;
    }
}

PageMapping MapTiffPage(const TiffFacts& facts, bool lossy) { return Mapper(facts, lossy).Run(); }
