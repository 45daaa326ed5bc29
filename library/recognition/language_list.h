// The languages a caller asks the engine for ("deu+eng"), checked before
// they reach it: each a name of letters, digits and underscores, so that no
// name can lead the engine's data path elsewhere ("../x").
#pragma once

#include <string>
#include <vector>

// The names of a "+"-joined list, in order. Throws lumpda::Error
// (ERR_INVALID_PARAMETER) for an empty list, an empty name or a name of
// other characters.
std::vector<std::string> LanguageNames(const std::string& languages);

// The Debian package that holds a language's data: "tesseract-ocr-deu".
std::string LanguagePackage(const std::string& language);
