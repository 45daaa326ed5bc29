/*
 * Splits a language list at each plus sign and builds package names from language names. One bad
 * item makes LanguageNames throw, so no partial list is returned.
 */
#include "language_list.h"

#include <algorithm>
#include <cctype>

#include "lumpda.hpp"
#include "lumpda_status.h"

namespace {

bool IsLanguageName(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        // Spelled-out ranges keep the check independent of the locale, unlike isalnum.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

} // namespace

std::vector<std::string> LanguageNames(const std::string& languages)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (true) {
        size_t end = languages.find('+', start);
        std::string name = languages.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!IsLanguageName(name))
            throw lumpda::Error(ERR_INVALID_PARAMETER, "", "no list of recognition languages: \"" + languages + "\"",
                                "names of letters, digits and _ joined by +, as in deu+eng");
        names.push_back(name);
        if (end == std::string::npos)
            return names;
        // In "deu+eng" the next name starts at 4. After a trailing plus, start equals the length,
        // so substr yields an empty name, which is refused.
        start = end + 1;
    }
}

std::string LanguagePackage(const std::string& language)
{
    // Debian names the packages in lower case with "-" for "_" (chi_sim: tesseract-ocr-chi-sim).
    std::string package = "tesseract-ocr-";
    for (char c : language)
        package += c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return package;
}
