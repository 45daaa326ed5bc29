// _lumpda_recognition: the recognition library's calls for the lumpda
// package, a module of its own so that `import lumpda` does not load the
// engine: lumpda.recognition imports it on the first page read. Each call
// releases the GIL while the engine reads, so that threads recognise pages
// in parallel, each with the engine of its own thread.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include <lumpda_recognition.hpp>

#include "buffer_bytes.h"
#include "job_conversion.h"
#include "python_errors.h"

namespace py = pybind11;

namespace {

py::tuple BoxOf(const lumpda::PixelBox& box) { return py::make_tuple(box.left, box.top, box.right, box.bottom); }

py::str TextOf(const std::string& text) { return {text.data(), text.size()}; }

py::list WordsOf(const lumpda::RecognizedLine& line)
{
    py::list words;
    for (const lumpda::RecognizedWord& word : line.words)
        words.append(py::make_tuple(TextOf(word.text), BoxOf(word.box), word.confidence));
    return words;
}

py::list BlocksOf(const lumpda::RecognizedPage& page)
{
    py::list blocks;
    for (const lumpda::RecognizedBlock& block : page.blocks) {
        py::list lines;
        for (const lumpda::RecognizedLine& line : block.lines) lines.append(py::make_tuple(BoxOf(line.box), WordsOf(line)));
        blocks.append(py::make_tuple(BoxOf(block.box), lines));
    }
    return blocks;
}

// ([(block box, [(line box, [(text, box, confidence)])])], text) of the page's data.
py::tuple Recognize(const lumpda::PageAttributes& attributes, const py::buffer& data, const std::string& languages)
{
    py::buffer_info info = data.request();
    lumpda::RecognizedPage page;
    std::string text;
    {
        py::gil_scoped_release release;
        std::span<const uint8_t> bytes = SpanOf(info);
        page = lumpda::Recognize(lumpda::Page{attributes, {bytes.begin(), bytes.end()}}, {languages});
        text = page.Text();
    }
    return py::make_tuple(BlocksOf(page), TextOf(text));
}

// Loads the languages into the calling thread's engine, on a blank page (which
// reads in no time), so that one not installed fails a batch before its first job.
void LoadLanguages(const std::string& languages)
{
    py::gil_scoped_release release;
    lumpda::Recognize(lumpda::Bitmap(64, 64), lumpda::Dpi(300), {languages});
}

} // namespace

PYBIND11_MODULE(_lumpda_recognition, m)
{
    m.doc() = "The recognition part of the lumpda package; use Page.ocr and lumpda.batch.";
    // The attributes' class is _lumpda's, registered there.
    py::module_::import("lumpda._lumpda");
    RegisterErrorTranslation();
    m.def("recognize", &Recognize, py::arg("attributes"), py::arg("data"), py::arg("languages"),
          "([(block box, [(line box, [(text, box, confidence)])])], text) of the page, in reading order.");
    m.def("load_languages", &LoadLanguages, py::arg("languages"),
          "Loads the languages (\"deu+eng\") into this thread's engine; raises for one not installed.");
    m.def(
        "convert",
        [](const std::string& target, const std::vector<std::string>& sources, const std::string& output,
           const std::string& pagePattern, const std::string& title, const std::string& outputRoot, bool replace,
           const std::string& languages) {
            return ConvertJob(target, sources, output, pagePattern, title, outputRoot, replace,
                              lumpda::RecognitionText({languages}));
        },
        py::arg("target"), py::arg("sources"), py::arg("output"), py::arg("page_pattern"), py::arg("title"),
        py::arg("output_root"), py::arg("replace"), py::arg("languages"),
        "As _lumpda.convert, the pages' text read in the languages (\"deu+eng\").");
}
