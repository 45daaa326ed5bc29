// The calling thread's recognition engine, made on its first use and kept
// for the thread's next pages while they ask for the same languages.
#pragma once

#include <string>

namespace tesseract {
class TessBaseAPI;
}

// The thread's engine with `languages` loaded ("deu+eng", checked already).
// Throws lumpda::Error (ERR_NOT_SUPPORTED) naming each language whose data
// is not installed and its package.
tesseract::TessBaseAPI& ThreadEngine(const std::string& languages);
