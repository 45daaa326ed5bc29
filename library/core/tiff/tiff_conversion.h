// TIFF files made of PDA pages and PDA pages made of TIFF pages, below the
// public ImportTiff and ExportTiff, for callers that place outputs themselves.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "lumpda.hpp"
#include "tiff_handle.h"

// Every page of the open TIFF as a PDA page; Error names `shown`, and the
// page when there are several. `file` is the TIFF's bytes when it lives in
// memory, else null.
// Page n (from 1) of the `pages` of the open TIFF as a PDA page.
lumpda::ImportedPage ImportTiffPage(TIFF* tiff, const std::vector<uint8_t>* file, lumpda::Fit fit, const std::string& shown,
                                    int n, int pages);
std::vector<lumpda::ImportedPage> ImportTiffPages(TIFF* tiff, const std::vector<uint8_t>* file, lumpda::Fit fit,
                                                  const std::string& shown);

// Writes the pages into a TIFF open for writing, one directory each. "" or why not.
std::string WriteTiffPages(TIFF* tiff, std::span<const lumpda::Page> pages);
// The same TIFF written through the descriptor (an OutputFile's), which stays open.
std::string WriteTiffTo(int fd, std::span<const lumpda::Page> pages);

// A TIFF to import: a local file or standard input ("-"), its strips as
// stored. Throws lumpda::Error naming `shown`.
TiffHandle OpenTiffInput(const std::string& name, const std::string& shown);
