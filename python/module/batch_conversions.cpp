/*
 * Binds the planning and the converting of batch jobs for Python. Planning runs on C++ values with
 * the GIL released, and its result becomes Python tuples once the lock is held again; converting
 * is handed to ConvertJob, which handles the lock itself.
 */
#include "batch_conversions.h"

#include <pybind11/stl.h>

#include <string>
#include <vector>

#include <lumpda_batch.hpp>

#include "job_conversion.h"

namespace py = pybind11;

namespace {

py::str TextOf(const std::string& text)
{
    // The decoder returns a new reference, which steal takes over without counting it twice. With
    // "replace", malformed UTF-8 becomes replacement characters instead of an exception.
    return py::reinterpret_steal<py::str>(
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
}

// ([(sources, output, page pattern, title, output root)], [(file, what)], PDA pages) of the inputs' tree.
py::tuple PlanConversions(const std::vector<std::string>& inputs, const std::string& target,
                          const std::string& outputFolder)
{
    // Declared outside the inner block so that it outlives the GIL's release: the lists below may
    // be built only with the lock held.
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

} // namespace

void BindBatchConversions(py::module_& m)
{
    m.def("plan_conversions", &PlanConversions, py::arg("inputs"), py::arg("target"), py::arg("output_folder"),
          "The jobs that convert the inputs (files and folder trees) into the output folder.");
    // The lambda leaves out ConvertJob's pageText, because a C++ default argument is lost when a
    // function's address is bound.
    m.def(
        "convert",
        [](const std::string& target, const std::vector<std::string>& sources, const std::string& output,
           const std::string& pagePattern, const std::string& title, const std::string& outputRoot, bool replace) {
            return ConvertJob(target, sources, output, pagePattern, title, outputRoot, replace);
        },
        py::arg("target"), py::arg("sources"), py::arg("output"), py::arg("page_pattern"), py::arg("title"),
        py::arg("output_root"), py::arg("replace"),
          "Converts one job; outputs that exist are skipped unless `replace`. Failures come back, never raised.");
}
