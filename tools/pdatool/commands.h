// The commands of pdatool; each returns the exit status: 0 when every file
// succeeded, 1 when any failed.
#pragma once

#include "command_line.h"
#include "lumpda_batch.hpp"

int RunInfo(const Options& options);
int RunCheck(const Options& options);
// to-tiff, to-pdf, from-tiff and render: the library's conversions, planned
// from the inputs (files, and folder trees with -r) and run at once.
// serve: the archive over HTTP until pdatool is stopped (SIGINT, SIGTERM).
int RunServe(const Options& options);
// Text targets read the pages through `pageText`.
int RunConversion(const Options& options, lumpda::Target target, const lumpda::PageTextOutputs& pageText = {});
// ocr: the conversion to text, hOCR or JSON words, by --format or the
// output's extension; to-pdf --ocr: the PDF with each page's words over it.
int RunRecognition(const Options& options);
