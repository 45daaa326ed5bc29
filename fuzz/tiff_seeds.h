// Small valid TIFFs for the from-tiff fuzzer to start from: one of each kind
// of page the conversion keeps as stored, recodes, warns about or refuses.
#pragma once

#include <filesystem>

// Writes them into the folder, made when missing; false when one cannot be written.
bool WriteTiffSeeds(const std::filesystem::path& folder);
