// One job of lumpda.batch converted on a worker with the GIL released, its
// result as the package's Python part takes it. Shared by _lumpda and by
// _lumpda_recognition, which adds the reading of the pages' text.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include <lumpda_batch.hpp>

// File names go to Python as bytes, which os.fsdecode turns into the names
// of their files whatever their encoding.
pybind11::bytes NameOf(const std::string& name);
pybind11::list NamesOf(const std::vector<std::string>& names);
// What a note says may hold names too: [(file, what)] as bytes, as the names are.
pybind11::list NotesOf(const std::vector<lumpda::ConversionNote>& notes);

// (outcome, pages, [output], [(file, what)] failures, [(file, what)] warnings)
// of the job of that target, its output planned under the output root.
// Outputs that exist are skipped unless `replace`; failures come back, never raised.
pybind11::tuple ConvertJob(const std::string& target, const std::vector<std::string>& sources,
                           const std::string& output, const std::string& pagePattern, const std::string& title,
                           const std::string& outputRoot, bool replace, const lumpda::PageTextOutputs& pageText = {});
