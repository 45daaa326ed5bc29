// _lumpda: the application library's calls for the lumpda package, each
// releasing the GIL while it reads, writes, decodes or codes, so that threads
// convert pages in parallel. The package (lumpda/__init__.py) gives them
// their Python shape; this module is not meant to be used on its own.
#include <pybind11/numpy.h>
#include <pybind11/operators.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <span>
#include <string>
#include <vector>

#include <lumpda.hpp>

#include "batch_conversions.h"
#include "buffer_bytes.h"
#include "page_pixels.h"
#include "partial_reading.h"
#include "python_errors.h"

namespace py = pybind11;

namespace {

// Copies the bytes into a new Python object, so the vector may be a temporary. Needs the GIL, as
// does every helper here that makes Python objects.
py::bytes BytesOf(const std::vector<uint8_t>& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// One flag serves the page writers and divisor_for_dpi alike, so a given `nearest` picks the same
// Fit in both.
lumpda::Fit FitOf(bool nearest) { return nearest ? lumpda::Fit::Nearest : lumpda::Fit::Exact; }

py::tuple PageTuple(const lumpda::Page& page) { return py::make_tuple(page.attributes, BytesOf(page.data)); }

py::tuple ReadPage(const std::string& name)
{
    // The page is declared outside the inner block, where the work runs without the GIL. The
    // block's end takes the lock back, also when an exception leaves it, and only then may
    // PageTuple make Python objects. The other two readers follow the same pattern.
    lumpda::Page page;
    {
        py::gil_scoped_release release;
        page = lumpda::Document(name).ReadPage();
    }
    return PageTuple(page);
}

py::tuple ReadPageFromMemory(const py::buffer& bytes, const std::string& displayName)
{
    // Requested while the GIL is held, and kept until the function returns: the view keeps the
    // exporter's memory in place, so a bytearray, for one, cannot be resized while the document is
    // read from it.
    py::buffer_info info = bytes.request();
    lumpda::Page page;
    {
        py::gil_scoped_release release;
        page = lumpda::Document::FromMemory(SpanOf(info), displayName).ReadPage();
    }
    return PageTuple(page);
}

py::tuple ReadPageFromDescriptor(int fd, const std::string& displayName)
{
    lumpda::Page page;
    {
        py::gil_scoped_release release;
        page = lumpda::Document::FromDescriptor(fd, displayName).ReadPage();
    }
    return PageTuple(page);
}

// Takes a finished C++ bitmap, so the callers read their Python arguments under the GIL and only
// the coding runs without it.
py::bytes CodedAsGroup4(const lumpda::Bitmap& bitmap)
{
    std::vector<uint8_t> coded;
    {
        py::gil_scoped_release release;
        coded = lumpda::EncodeGroup4(bitmap);
    }
    return BytesOf(coded);
}

void WritePage(const std::string& name, const lumpda::PageAttributes& attributes, const py::buffer& data,
               bool replace, bool nearest)
{
    // The order of these two declarations matters. Locals are destroyed in reverse, so the GIL is
    // taken back first and the buffer view, whose release needs it, is given up after. Swapped,
    // the view would be released without the lock.
    py::buffer_info info = data.request();
    py::gil_scoped_release release;
    lumpda::WritePage(name, attributes, SpanOf(info), {.replace = replace, .resolution = FitOf(nearest)});
}

void WritePageToDescriptor(int fd, const lumpda::PageAttributes& attributes, const py::buffer& data, bool nearest,
                           const std::string& displayName)
{
    // Same order as in WritePage, for the same reason. There is no replace flag here, since the
    // caller has already opened the target.
    py::buffer_info info = data.request();
    py::gil_scoped_release release;
    lumpda::WritePageTo(fd, attributes, SpanOf(info), {.resolution = FitOf(nearest)}, displayName);
}

py::bytes PageDocument(const lumpda::PageAttributes& attributes, const py::buffer& data, bool nearest)
{
    py::buffer_info info = data.request();
    // Unlike the two writers above, this one returns a Python object, so the GIL's release is
    // confined to an inner block and the document is kept outside it.
    std::vector<uint8_t> document;
    {
        py::gil_scoped_release release;
        document = lumpda::WritePageToMemory(attributes, SpanOf(info), {.resolution = FitOf(nearest)});
    }
    return BytesOf(document);
}

void BindAttributes(py::module_& m)
{
    // Registered before Attributes, so that the signatures pybind11 generates for the class show
    // the Python name of this type.
    py::enum_<lumpda::Compression>(m, "Compression")
        .value("NONE", lumpda::Compression::None)
        .value("GROUP3", lumpda::Compression::Group3)
        .value("GROUP4", lumpda::Compression::Group4);
    // The fields are bound read-only, so Python code changes a page's attributes by making a new
    // object. The resolution is seen from Python as two computed properties, divisor and dpi, of
    // which the constructor takes the divisor.
    py::class_<lumpda::PageAttributes>(m, "Attributes", "A page's attributes as the document holds them.")
        .def(py::init([](lumpda::Compression compression, int32_t width, int32_t length, int32_t divisor,
                         int32_t xPosition, int32_t yPosition, int32_t fillOrder) {
                 // Positional initialization: the values must stay in the order of the struct's
                 // fields, where several neighbours are plain int32_t and a swap would still
                 // compile.
                 return lumpda::PageAttributes{compression,          width,     length,   lumpda::Divisor(divisor),
                                              xPosition,            yPosition, fillOrder};
             }),
             py::arg("compression"), py::arg("width"), py::arg("length"), py::arg("divisor"), py::arg("x_position"),
             py::arg("y_position"), py::arg("fill_order"))
        .def_readonly("compression", &lumpda::PageAttributes::compression)
        .def_readonly("width", &lumpda::PageAttributes::width)
        .def_readonly("length", &lumpda::PageAttributes::length)
        .def_property_readonly("divisor", [](const lumpda::PageAttributes& a) { return a.resolution.divisor(); })
        .def_readonly("x_position", &lumpda::PageAttributes::xPosition)
        .def_readonly("y_position", &lumpda::PageAttributes::yPosition)
        .def_readonly("fill_order", &lumpda::PageAttributes::fillOrder)
        .def_property_readonly("dpi", [](const lumpda::PageAttributes& a) { return a.resolution.dpi(); })
        .def(py::self == py::self)
        .def(py::pickle(
            [](const lumpda::PageAttributes& a) {
                // The state is seven values in the constructor's order, and the function below
                // reads them back by index, so both must change together. The divisor is stored
                // rather than the dpi because it is whole: 1200 / 7 dpi is not.
                return py::make_tuple(a.compression, a.width, a.length, a.resolution.divisor(), a.xPosition, a.yPosition,
                                      a.fillOrder);
            },
            [](const py::tuple& t) {
                // A state that is too short or holds a value of the wrong type raises here, before
                // an object exists.
                return lumpda::PageAttributes{t[0].cast<lumpda::Compression>(), t[1].cast<int32_t>(),
                                              t[2].cast<int32_t>(), lumpda::Divisor(t[3].cast<int32_t>()), t[4].cast<int32_t>(),
                                              t[5].cast<int32_t>(), t[6].cast<int32_t>()};
            }));
}

// An output made whole or not at all, as the library makes its own: a link
// is followed as the kernel follows it, a FIFO or a device is written in
// place, and a file takes its name only once complete.
void BindOutput(py::module_& m)
{
    py::class_<lumpda::Output>(m, "Output", "A local file made whole or not at all.")
        .def(py::init([](const std::string& name, bool replace) {
                 // The Python object owns the Output made here, so the descriptor it hands out is
                 // tied to that object's lifetime.
                 return lumpda::Output(name, {.replace = replace});
             }),
             py::arg("name"), py::arg("replace"))
        .def_property_readonly("descriptor", &lumpda::Output::descriptor,
                               "The descriptor to write through; never to be closed.")
        .def("commit", &lumpda::Output::Commit, "Gives the file its name once its bytes are on the disk.");
}

} // namespace

PYBIND11_MODULE(_lumpda, m)
{
    m.doc() = "The compiled part of the lumpda package; use lumpda itself.";
    // Comes first, ahead of the calls whose failures it translates.
    RegisterErrorTranslation();
    // Binds the types before the functions below that take or return them, so that their generated
    // signatures name the Python classes.
    BindAttributes(m);
    BindBatchConversions(m);
    BindPartialReading(m);
    BindOutput(m);

    m.def("read_page", &ReadPage, py::arg("name"), "(Attributes, data bytes) of the document's page.");
    m.def("read_page_from_memory", &ReadPageFromMemory, py::arg("document"), py::arg("display_name"),
          "(Attributes, data bytes) of the page of a document held in memory.");
    m.def("read_page_from_descriptor", &ReadPageFromDescriptor, py::arg("fd"), py::arg("display_name"),
          "(Attributes, data bytes) of the page of the document a descriptor holds from its offset.");
    m.def("decode_pixels", &DecodePixels, py::arg("attributes"), py::arg("data"),
          "(bool array (length, width), damage text) of the page's data.");
    m.def("decode_bits", &DecodeBits, py::arg("attributes"), py::arg("data"),
          "(rows packed most significant bit first, 1 = ink; damage text) of the page's data.");
    // array_t<bool> converts arrays of other element types, so in a uint8 array every nonzero
    // value counts as ink. It asks for no particular memory layout, so a strided bool view is
    // accepted as it is.
    m.def(
        "encode_pixels", [](const py::array_t<bool>& pixels) { return CodedAsGroup4(BitmapOfPixels(pixels)); },
        py::arg("pixels"), "Group 4 bytes of a 2-D bool array, True = ink.");
    // Gives the packed rows themselves, without Group 4 coding. The temporary bitmap lives until
    // BytesOf has copied its bits.
    m.def(
        "pack_pixels", [](const py::array_t<bool>& pixels) { return BytesOf(BitmapOfPixels(pixels).bits()); },
        py::arg("pixels"), "Uncompressed page bytes of a 2-D bool array, True = ink.");
    // Packed rows do not tell their width, as 10 and 16 pixels both take 2 bytes a row, so the
    // caller passes the dimensions.
    m.def(
        "encode_bits",
        [](const py::buffer& bits, int32_t width, int32_t length) {
            return CodedAsGroup4(BitmapOfBits(bits, width, length));
        },
        py::arg("bits"), py::arg("width"), py::arg("length"), "Group 4 bytes of packed rows, 1 = ink.");
    m.def("check_page_data", &CheckData, py::arg("attributes"), py::arg("data"),
          "What is wrong with the page's data, decoded a row at a time, or \"\".");
    // 300 dpi is 1200 / 4 and gives 4. For 500 dpi the quotient is 2.4, no whole divisor, and
    // `nearest` decides which Fit handles it.
    m.def("divisor_for_dpi", [](double dpi, bool nearest) { return lumpda::Dpi(dpi, FitOf(nearest)).divisor(); },
          py::arg("dpi"), py::arg("nearest"), "The resolution divisor d of 1200 / d dpi.");
    m.def("write_page", &WritePage, py::arg("name"), py::arg("attributes"), py::arg("data"), py::arg("replace"),
          py::arg("nearest"), "Writes a document holding the page; the data exactly as given.");
    m.def("write_page_to_descriptor", &WritePageToDescriptor, py::arg("fd"), py::arg("attributes"), py::arg("data"),
          py::arg("nearest"), py::arg("display_name"), "Writes a document holding the page to the descriptor.");
    m.def("page_document", &PageDocument, py::arg("attributes"), py::arg("data"), py::arg("nearest"),
          "The bytes of a whole document holding the page.");
    m.def("status_name", &lumpda::StatusName, py::arg("status"));
    // The parameter is py::bytes because std::string would accept a str as well. The copy keeps
    // the length, so zero bytes inside the text are not taken for its end.
    m.def(
        "printable_text", [](const py::bytes& text) { return lumpda::PrintableText(std::string(text)); },
        py::arg("text"), "The text (bytes) as messages and JSON show it: unprintable bytes as \\xHH.");
    // The statuses of the failures that the package's Python part finds itself.
    m.attr("ERR_INVALID_PARAMETER") = ERR_INVALID_PARAMETER;
    m.attr("ERR_NOT_SUPPORTED") = ERR_NOT_SUPPORTED;
    m.attr("ERR_BAD_FORMAT") = ERR_BAD_FORMAT;
    m.attr("ERR_NO_MEMORY") = ERR_NO_MEMORY;
}
