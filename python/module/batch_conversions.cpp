#include "batch_conversions.h"

#include <pybind11/stl.h>

#include <string>
#include <vector>

#include <lumpda_batch.hpp>

namespace py = pybind11;

namespace {

// File names go to Python as bytes, which os.fsdecode turns into the names
// of their files whatever their encoding; messages as text.
py::bytes NameOf(const std::string& name) { return {name.data(), name.size()}; }

py::str TextOf(const std::string& text)
{
    return py::reinterpret_steal<py::str>(
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
}

py::list NamesOf(const std::vector<std::string>& names)
{
    py::list list;
    for (const std::string& name : names) list.append(NameOf(name));
    return list;
}

// What a note says may hold names too: bytes, as the names are.
py::list NotesOf(const std::vector<lumpda::ConversionNote>& notes)
{
    py::list list;
    for (const lumpda::ConversionNote& note : notes) list.append(py::make_tuple(NameOf(note.file), NameOf(note.what)));
    return list;
}

const char* OutcomeName(lumpda::ConversionResult::Outcome outcome)
{
    switch (outcome) {
    case lumpda::ConversionResult::Outcome::Converted: return "converted";
    case lumpda::ConversionResult::Outcome::Skipped: return "skipped";
    case lumpda::ConversionResult::Outcome::Failed: break;
    }
    return "failed";
}

// ([(sources, output, page pattern, title, output root)], [(file, what)], PDA pages) of the inputs' tree.
py::tuple PlanConversions(const std::vector<std::string>& inputs, const std::string& target,
                          const std::string& outputFolder)
{
    lumpda::ConversionPlan plan;
    {
        py::gil_scoped_release release;
        plan = lumpda::PlanConversions(inputs, {lumpda::TargetNamed(target), true, outputFolder, ""});
    }
    py::list jobs;
    for (const lumpda::ConversionJob& job : plan.jobs)
        jobs.append(py::make_tuple(NamesOf(job.sources), NameOf(job.output), NameOf(job.pagePattern), TextOf(job.title),
                                   NameOf(job.outputRoot)));
    return py::make_tuple(jobs, NotesOf(plan.failures), plan.pdaPages);
}

// (outcome, pages, [output], [(file, what)] failures, [(file, what)] warnings) of one job, its output
// planned under the output root.
py::tuple Convert(const std::string& target, const std::vector<std::string>& sources, const std::string& output,
                  const std::string& pagePattern, const std::string& title, const std::string& outputRoot, bool replace)
{
    lumpda::ConversionJob job{lumpda::TargetNamed(target), sources, output, pagePattern, title, false, outputRoot};
    lumpda::ConversionOptions options;
    options.replace = replace;
    options.skipComplete = !replace;
    lumpda::ConversionResult result;
    {
        py::gil_scoped_release release;
        result = lumpda::Convert(job, options);
    }
    // A rendered page's damage is a warning here, as it always was.
    result.warnings.insert(result.warnings.end(), result.damaged.begin(), result.damaged.end());
    return py::make_tuple(OutcomeName(result.outcome), result.pages, NamesOf(result.outputs),
                          NotesOf(result.failures), NotesOf(result.warnings));
}

} // namespace

void BindBatchConversions(py::module_& m)
{
    m.def("plan_conversions", &PlanConversions, py::arg("inputs"), py::arg("target"), py::arg("output_folder"),
          "The jobs that convert the inputs (files and folder trees) into the output folder.");
    m.def("convert", &Convert, py::arg("target"), py::arg("sources"), py::arg("output"), py::arg("page_pattern"),
          py::arg("title"), py::arg("output_root"), py::arg("replace"),
          "Converts one job; outputs that exist are skipped unless `replace`. Failures come back, never raised.");
}
