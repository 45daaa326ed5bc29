// The recognition, from pdatool's recognition module (see recognition_entry.h).
#pragma once

#include <optional>
#include <string>

#include "lumpda_batch.hpp"
#include "recognition_entry.h"

// The module's calls for the languages, or nothing with `problem` set when
// the module or a library it needs is not installed.
std::optional<RecognitionCalls> LoadRecognition(const std::string& languages, std::string& problem);

// The conversions' text outputs over the calls: each page goes to the module
// as its attributes and bytes.
lumpda::PageTextOutputs RecognitionTextOf(const RecognitionCalls& calls);
