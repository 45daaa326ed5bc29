/*
 * Reads the four parameters of an image request into numbers checked against the page and the
 * limits. Each parser returns "" or a sentence for the client, and ParseImageRequest stops at the
 * first that is not empty. The region must be read before the size, since sizes are measured
 * against the region and not the page. Numbers stay doubles until they have passed the checks, so
 * that a huge value is refused or clipped before it becomes an int32_t.
 */
#include "image_request.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace lumpda::server {

namespace {

bool StartsWith(const std::string& text, std::string_view start) { return text.compare(0, start.size(), start) == 0; }

// Numbers separated by commas; an empty field becomes -1 ("w," and ",h").
bool ParseList(std::string_view text, size_t count, std::vector<double>& values, bool allowEmpty, bool allowFraction)
{
    values.clear();
    size_t start = 0;
    while (true) {
        size_t end = text.find(',', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view field = text.substr(start, end - start);
        if (field.empty()) {
            if (!allowEmpty) return false;
            values.push_back(-1);
        } else {
            double value = 0;
            auto [stop, error] = std::from_chars(field.data(), field.data() + field.size(), value);
            // from_chars also reads "nan" and "inf"; the first fails the negated comparison and
            // the second the finite check.
            if (error != std::errc() || stop != field.data() + field.size() || !(value >= 0) || !std::isfinite(value))
                return false;
            // Goes by value and not by spelling, so "100.0" and "1e2" pass as whole.
            if (!allowFraction && value != std::floor(value)) return false;
            values.push_back(value);
        }
        if (end == text.size()) break;
        start = end + 1;
    }
    return values.size() == count;
}

std::string ParseRegion(const std::string& text, int32_t pageWidth, int32_t pageHeight, ImageRequest& r)
{
    double x = 0, y = 0, w = pageWidth, h = pageHeight;
    std::vector<double> v;
    // The whole page is what the variables already hold.
    if (text == "full") {
    } else if (text == "square") {
        const double side = std::min(pageWidth, pageHeight);
        // Centred, with an odd leftover pixel going to the far side: 1728 x 2289 gives a side of
        // 1728 at y = 280.
        x = std::floor((pageWidth - side) / 2);
        y = std::floor((pageHeight - side) / 2);
        w = h = side;
    } else if (StartsWith(text, "pct:") && ParseList(std::string_view(text).substr(4), 4, v, false, true)) {
        // The corner is rounded down and the size to the nearest pixel. On a page of 1728 x 2289,
        // pct:10,10,50,50 gives x 172, y 228, width 864 and height 1145.
        x = std::floor(v[0] * pageWidth / 100);
        y = std::floor(v[1] * pageHeight / 100);
        w = std::round(v[2] * pageWidth / 100);
        h = std::round(v[3] * pageHeight / 100);
    } else if (ParseList(text, 4, v, false, false)) {
        x = v[0], y = v[1], w = v[2], h = v[3];
    } else {
        return "the region '" + text + "' is none of full, square, x,y,w,h and pct:x,y,w,h";
    }
    // Also catches a percentage so small that it rounded to 0. After this the corner lies on the
    // page, so clipping leaves at least one pixel.
    if (w <= 0 || h <= 0 || x >= pageWidth || y >= pageHeight)
        return "the region '" + text + "' holds no pixel of the page";
    r.x = static_cast<int32_t>(x);
    r.y = static_cast<int32_t>(y);
    // A region reaching over the edge is clipped, not refused: x = 1700 with w = 100 on a width of
    // 1728 leaves 28.
    r.width = static_cast<int32_t>(std::min(w, pageWidth - x));
    r.height = static_cast<int32_t>(std::min(h, pageHeight - y));
    return "";
}

// The size, before the limits; w or h of -1 when the form leaves it to the shape.
std::string ParseSize(std::string text, const ImageRequest& r, ImageRequest& out)
{
    const std::string asked = text;
    const bool upscale = StartsWith(text, "^");
    if (upscale) text.erase(0, 1);
    // The marks are taken in the order ^ then !, so "^!300,300" is read and "!^300,300" is not.
    const bool confined = StartsWith(text, "!");
    if (confined) text.erase(0, 1);
    double w = -1, h = -1;
    std::vector<double> v;
    if (text == "max" && !confined) {
        int32_t fw = 0, fh = 0;
        FitWithinLimits(r.width, r.height, fw, fh);
        w = fw, h = fh;
        if (upscale) {
            // The largest factor that keeps both sides and the area within the limits. A region of
            // 1000 x 500 is held by the area at about 5.79 and becomes 5792 x 2896; rounding down
            // keeps the product below the limit.
            const double grow = std::min({double(kMaxSide) / r.width, double(kMaxSide) / r.height,
                                          std::sqrt(double(kMaxArea) / (double(r.width) * r.height))});
            w = std::max(1.0, std::floor(r.width * grow));
            h = std::max(1.0, std::floor(r.height * grow));
        }
    } else if (StartsWith(text, "pct:") && !confined && ParseList(std::string_view(text).substr(4), 1, v, false, true)) {
        if (v[0] <= 0) return "the size '" + asked + "' is no image";
        w = std::round(r.width * v[0] / 100);
        // More than 100 percent is not refused here but by the check against the region below,
        // unless ^ was given.
        h = std::round(r.height * v[0] / 100);
    } else if (ParseList(text, 2, v, !confined, false)) {
        w = v[0], h = v[1];
        // Both below 0 is a lone comma, which leaves nothing to take the shape from.
        if (w == 0 || h == 0 || (w < 0 && h < 0)) return "the size '" + asked + "' is no image";
        if (confined) {
            // The tighter side decides. A region of 2000 x 3000 in !500,500 has 0.25 and 0.1667,
            // so it becomes 333 x 500.
            const double scale = std::min(w / r.width, h / r.height);
            w = std::round(r.width * scale);
            h = std::round(r.height * scale);
        } else if (w < 0) {
            // The missing side follows the region's shape: ",600" on 2000 x 3000 gives a width of
            // 400.
            w = std::round(r.width * h / r.height);
        } else if (h < 0) {
            h = std::round(r.height * w / r.width);
        }
    } else {
        return "the size '" + asked + "' is none of max, w,, ,h, pct:n, w,h and !w,h (each may start with ^)";
    }
    // A very thin region can round to nothing: 5000 x 2 at "100," has a height of 0.04, which
    // becomes 1.
    w = std::max(1.0, w);
    h = std::max(1.0, h);
    if (!upscale && (w > r.width || h > r.height))
        return "the size '" + asked + "' is larger than the region; ask with ^ to enlarge";
    // Compared as doubles, where the product of two large sides cannot wrap round; the casts below
    // rely on it.
    if (w > kMaxSide || h > kMaxSide || w * h > double(kMaxArea))
        return "the size '" + asked + "' is beyond the server's limits (maxWidth, maxHeight, maxArea in info.json)";
    out.outWidth = static_cast<int32_t>(w);
    out.outHeight = static_cast<int32_t>(h);
    return "";
}

std::string ParseRotation(std::string text, ImageRequest& r)
{
    const std::string asked = text;
    r.mirrored = StartsWith(text, "!");
    if (r.mirrored) text.erase(0, 1);
    // Compared as text, so only these exact spellings pass; "090", "90.0" and "360" are refused.
    for (int degrees : {0, 90, 180, 270})
        if (text == std::to_string(degrees)) {
            r.rotation = degrees;
            return "";
        }
    return "the rotation '" + asked + "' is none of 0, 90, 180 and 270 (each may start with !)";
}

std::string ParseQualityAndFormat(const std::string& text, ImageRequest& r)
{
    // Splits at the last dot. Without one the whole text is taken as the quality and the format is
    // empty, which is refused below.
    const size_t dot = text.rfind('.');
    const std::string quality = text.substr(0, dot);
    const std::string format = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (quality == "default") r.quality = Quality::Default;
    else if (quality == "gray") r.quality = Quality::Gray;
    else if (quality == "bitonal") r.quality = Quality::Bitonal;
    else return "the quality '" + quality + "' is none of default, gray and bitonal";
    if (format == "png") r.format = ImageFormat::Png;
    else if (format == "jpg") r.format = ImageFormat::Jpeg;
    else return "the format '" + format + "' is none of png and jpg";
    return "";
}

} // namespace

void FitWithinLimits(int32_t width, int32_t height, int32_t& outWidth, int32_t& outHeight)
{
    // The 1.0 keeps small images from growing. A size of 5000 x 7000 is held by the area at about
    // 0.692 and becomes 3461 x 4846. Both sides must be above 0, as they are divided by.
    const double shrink = std::min({1.0, double(kMaxSide) / width, double(kMaxSide) / height,
                                    std::sqrt(double(kMaxArea) / (double(width) * height))});
    // Keeps a narrow side from being rounded down to 0.
    outWidth = std::max(1, static_cast<int32_t>(std::floor(width * shrink)));
    outHeight = std::max(1, static_cast<int32_t>(std::floor(height * shrink)));
}

std::string ParseImageRequest(const std::string& region, const std::string& size, const std::string& rotation,
                              const std::string& qualityAndFormat, int32_t pageWidth, int32_t pageHeight,
                              ImageRequest& request)
{
    // Clears what an earlier use left. After a problem the request is only partly filled and
    // should not be used.
    request = {};
    if (std::string problem = ParseRegion(region, pageWidth, pageHeight, request); !problem.empty()) return problem;
    if (std::string problem = ParseSize(size, request, request); !problem.empty()) return problem;
    if (std::string problem = ParseRotation(rotation, request); !problem.empty()) return problem;
    return ParseQualityAndFormat(qualityAndFormat, request);
}

} // namespace lumpda::server
