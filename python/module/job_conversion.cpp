/*
 * Runs one conversion job and turns its result into plain Python tuples, lists and bytes. The job
 * and its options are built from C++ copies of the arguments, so the conversion itself needs no
 * Python object and can run without the GIL; the lock is back before the result is translated.
 */
#include "job_conversion.h"

namespace py = pybind11;

py::bytes NameOf(const std::string& name) { return {name.data(), name.size()}; }

py::list NotesOf(const std::vector<lumpda::ConversionNote>& notes)
{
    py::list list;
    for (const lumpda::ConversionNote& note : notes) list.append(py::make_tuple(NameOf(note.file), NameOf(note.what)));
    return list;
}

py::list NamesOf(const std::vector<std::string>& names)
{
    py::list list;
    for (const std::string& name : names) list.append(NameOf(name));
    return list;
}

namespace {

const char* OutcomeName(lumpda::ConversionResult::Outcome outcome)
{
    switch (outcome) {
    case lumpda::ConversionResult::Outcome::Converted: return "converted";
    case lumpda::ConversionResult::Outcome::Skipped: return "skipped";
    // Shares the return after the switch, which also gives a value outside the enumeration a name.
    case lumpda::ConversionResult::Outcome::Failed: break;
    }
    return "failed";
}

} // namespace

py::tuple ConvertJob(const std::string& target, const std::vector<std::string>& sources, const std::string& output,
                     const std::string& pagePattern, const std::string& title, const std::string& outputRoot,
                     bool replace, const lumpda::PageTextOutputs& pageText)
{
    lumpda::ConversionJob job{lumpda::TargetNamed(target), sources, output, pagePattern, title, false, outputRoot};
    lumpda::ConversionOptions options;
    options.replace = replace;
    // The two flags are always opposites: outputs that exist are either replaced or skipped.
    options.skipComplete = !replace;
    options.pageText = pageText;
    lumpda::ConversionResult result;
    {
        // Held for this block only. If Convert throws, unwinding takes the GIL back before the
        // exception reaches the binding layer.
        py::gil_scoped_release release;
        result = lumpda::Convert(job, options);
    }
    // A rendered page's damage is a warning here, as it always was.
    result.warnings.insert(result.warnings.end(), result.damaged.begin(), result.damaged.end());
    // Damage notes follow the job's own warnings in the last list and leave the outcome's name as
    // it was.
    return py::make_tuple(OutcomeName(result.outcome), result.pages, NamesOf(result.outputs),
                          NotesOf(result.failures), NotesOf(result.warnings));
}
