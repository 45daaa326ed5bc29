#include "page_pixels.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "bit_packing.h"
#include "buffer_bytes.h"

namespace py = pybind11;

namespace {

// A decoder whose first row has decoded, into `firstRow`; the GIL is released
// while it works. Throws lumpda::Error when the data is no page at all.
lumpda::RowDecoder StartDecoding(const lumpda::PageAttributes& attributes, const py::buffer& data,
                                 std::vector<uint8_t>& firstRow)
{
    py::buffer_info info = data.request();
    std::span<const uint8_t> bytes = SpanOf(info);
    py::gil_scoped_release release;
    lumpda::RowDecoder decoder(attributes, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    firstRow.assign(decoder.rowBytes(), 0);
    decoder.Next(firstRow);
    // As DecodePage: data of which not even the first row decodes takes none of the memory its page claims.
    if (decoder.decodedRows() == 0)
        throw lumpda::Error(ERR_BAD_FORMAT, "", "the image data is damaged",
                            decoder.damage().empty() ? "not even its first row decodes" : decoder.damage());
    return decoder;
}

// The rows of the page, the first one already decoded, each handed to
// `take`, until the data ends: the rows after damage are paper, which the
// caller's memory holds already.
template <typename TakeRow>
void DecodeRows(lumpda::RowDecoder& decoder, std::vector<uint8_t>& row, TakeRow take)
{
    py::gil_scoped_release release;
    int32_t y = 0;
    do take(y++, row);
    while (decoder.damage().empty() && decoder.Next(row));
}

// A side of an array as a bitmap takes it; larger ones no page can hold anyway.
int32_t SideOf(py::ssize_t pixels, const char* side)
{
    if (pixels > lumpda::kMaxUnits)
        throw py::value_error(std::string("an array of ") + std::to_string(pixels) + " pixels in " + side +
                              " is larger than any page (at most " + std::to_string(lumpda::kMaxUnits) + ")");
    return static_cast<int32_t>(pixels);
}

} // namespace

py::tuple DecodePixels(const lumpda::PageAttributes& attributes, const py::buffer& data)
{
    std::vector<uint8_t> row;
    lumpda::RowDecoder decoder = StartDecoding(attributes, data, row);
    // numpy's zeros come from calloc: the paper of a page is never written,
    // so a mostly white page costs neither the time nor the memory of its size.
    py::array_t<bool> pixels =
        py::module_::import("numpy").attr("zeros")(py::make_tuple(decoder.length(), decoder.width()), "bool");
    bool* out = pixels.mutable_data();
    const size_t width = static_cast<size_t>(decoder.width());
    DecodeRows(decoder, row, [&](int32_t y, const std::vector<uint8_t>& bits) {
        UnpackInkRow(bits.data(), width, out + static_cast<size_t>(y) * width);
    });
    return py::make_tuple(pixels, decoder.damage());
}

std::string CheckData(const lumpda::PageAttributes& attributes, const py::buffer& data)
{
    py::buffer_info info = data.request();
    const std::span<const uint8_t> bytes = SpanOf(info);
    py::gil_scoped_release release;
    return lumpda::CheckPageData(attributes, bytes);
}

py::tuple DecodeBits(const lumpda::PageAttributes& attributes, const py::buffer& data)
{
    std::vector<uint8_t> row;
    lumpda::RowDecoder decoder = StartDecoding(attributes, data, row);
    const size_t rowBytes = decoder.rowBytes();
    const size_t size = rowBytes * static_cast<size_t>(decoder.length());
    auto packed = py::reinterpret_steal<py::bytes>(PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size)));
    if (!packed) throw py::error_already_set();
    char* out = PyBytes_AS_STRING(packed.ptr());
    {
        py::gil_scoped_release release;
        std::memset(out, 0, size);
    }
    DecodeRows(decoder, row, [&](int32_t y, const std::vector<uint8_t>& bits) {
        std::memcpy(out + static_cast<size_t>(y) * rowBytes, bits.data(), rowBytes);
    });
    return py::make_tuple(packed, decoder.damage());
}

lumpda::Bitmap BitmapOfPixels(const py::array_t<bool>& pixels)
{
    if (pixels.ndim() != 2) throw py::value_error("a page's pixels are a 2-D array of shape (length, width)");
    lumpda::Bitmap bitmap(SideOf(pixels.shape(1), "width"), SideOf(pixels.shape(0), "length"));
    const auto* data = reinterpret_cast<const uint8_t*>(pixels.data());
    py::gil_scoped_release release;
    PackPixels(data, pixels.strides(0), pixels.strides(1), bitmap);
    return bitmap;
}

lumpda::Bitmap BitmapOfBits(const py::buffer& bits, int32_t width, int32_t length)
{
    py::buffer_info info = bits.request();
    std::span<const uint8_t> bytes = SpanOf(info);
    // A negative size is the library's to refuse, as for any bitmap.
    const size_t rowBytes = (static_cast<size_t>(std::max(width, 0)) + 7) / 8;
    const size_t expected = rowBytes * static_cast<size_t>(std::max(length, 0));
    if (bytes.size() != expected)
        throw py::value_error("the packed rows hold " + std::to_string(bytes.size()) + " bytes, not the " +
                              std::to_string(expected) + " of a " + std::to_string(width) + " x " +
                              std::to_string(length) + " page");
    return lumpda::Bitmap(width, length, std::vector<uint8_t>(bytes.begin(), bytes.end())); // padding bits cleared
}
