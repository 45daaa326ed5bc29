#include "partial_reading.h"

#include <span>
#include <string>
#include <vector>

#include <lumpda.hpp>

#include "buffer_bytes.h"
#include "python_errors.h"

namespace py = pybind11;

namespace {

// The bytes of one read: a read that meets the end of the file loses what it
// brought, so reads as small as a chunk of the format lose a chunk at most.
constexpr size_t kPieceBytes = 2048;

lumpda::PageAttributes ReadAttributes(const py::buffer& bytes, const std::string& displayName)
{
    py::buffer_info info = bytes.request();
    py::gil_scoped_release release;
    return lumpda::Document::FromMemory(SpanOf(info), displayName).attributes();
}

// (attributes, the data bytes that could be read, the lumpda.Error that
// stopped the reading or None). The header must be whole: without it there
// is no page, and that raises.
py::tuple ReadPagePrefix(const py::buffer& bytes, const std::string& displayName)
{
    py::buffer_info info = bytes.request();
    std::vector<uint8_t> data;
    lumpda::PageAttributes attributes;
    py::object stopped = py::none();
    {
        py::gil_scoped_release release;
        lumpda::Document document = lumpda::Document::FromMemory(SpanOf(info), displayName);
        attributes = document.attributes();
        std::vector<uint8_t> piece(kPieceBytes);
        try {
            while (size_t got = document.Read(piece)) data.insert(data.end(), piece.begin(), piece.begin() + got);
        } catch (const lumpda::Error& error) {
            py::gil_scoped_acquire acquire;
            stopped = PythonErrorOf(error);
        }
    }
    return py::make_tuple(attributes, py::bytes(reinterpret_cast<const char*>(data.data()), data.size()), stopped);
}

} // namespace

void BindPartialReading(py::module_& m)
{
    m.def("read_attributes_from_memory", &ReadAttributes, py::arg("document"), py::arg("display_name"),
          "The Attributes of a document's page from its first bytes; the data need not be there.");
    m.def("read_page_prefix_from_memory", &ReadPagePrefix, py::arg("document"), py::arg("display_name"),
          "(Attributes, the data as far as it can be read, the lumpda.Error that stopped it or None).");
}
