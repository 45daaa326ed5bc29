// The entry of pdatool's recognition module (pdatool_recognition.so), which
// holds the recognition part and its engine, so that only the commands that
// read text load them. The module carries a copy of the application library
// of its own: only plain data crosses between it and pdatool (pages as their
// attributes and bytes, text written into a descriptor, words as values, and
// failures as lumpda::Error values), never an object of either copy's state.
#pragma once

#include <functional>
#include <string>

#include "lumpda_batch.hpp"

// The text of a document's pages in a text target's format, into a descriptor.
struct RecognizedTextCalls {
    std::function<void(const lumpda::Page& page, const std::string& source)> addPage;
    std::function<void()> finish;
};

// What the commands that read text need, each page read in one set of languages.
struct RecognitionCalls {
    // Loads the engine for the languages. Throws lumpda::Error:
    // ERR_INVALID_PARAMETER when they are no list of names, ERR_NOT_SUPPORTED
    // when one is not installed.
    std::function<void()> loadLanguages;
    // What the text depends on, as PageTextOutputs::settings.
    std::string settings;
    // A writer of the target's format (Text, Hocr, Words) into the
    // descriptor, which stays open; `title` as ConversionJob::title.
    std::function<RecognizedTextCalls(lumpda::Target target, int fd, const std::string& title)> open;
    // Each page's words for a PDF's text layer.
    lumpda::PageWordsReader pageWords;
};

// Fills `calls` for the languages ("eng", "deu+eng"); throws nothing.
using RecognitionEntry = void (*)(const char* languages, RecognitionCalls& calls);
constexpr const char* kRecognitionModule = "pdatool_recognition.so";
constexpr const char* kRecognitionEntry = "PdatoolRecognition";
