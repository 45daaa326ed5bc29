#include "thread_engine.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <tesseract/baseapi.h>

#include "language_list.h"
#include "lumpda.hpp"
#include "lumpda_status.h"

namespace {

struct LoadedEngine {
    std::unique_ptr<tesseract::TessBaseAPI> api;
    std::string languages; // what api holds, "" for none
};

// The languages asked for that the engine did not load. It loads what it
// can of the others once the first one loads, and none when the first does
// not (the others are then not known to be missing).
std::vector<std::string> LanguagesNotLoaded(tesseract::TessBaseAPI& api, const std::string& languages)
{
    std::vector<std::string> asked = LanguageNames(languages);
    if (api.Init(nullptr, languages.c_str(), tesseract::OEM_DEFAULT) != 0)
        return {asked.front()};
    std::vector<std::string> loaded;
    api.GetLoadedLanguagesAsVector(&loaded);
    std::erase_if(asked, [&](const std::string& name) {
        return std::find(loaded.begin(), loaded.end(), name) != loaded.end();
    });
    return asked;
}

[[noreturn]] void ThrowNotInstalled(const std::vector<std::string>& languages)
{
    std::string names;
    std::string packages;
    for (const std::string& name : languages) {
        names.append(names.empty() ? "" : ", ").append(name);
        packages.append(packages.empty() ? "" : " ").append(LanguagePackage(name));
    }
    throw lumpda::Error(ERR_NOT_SUPPORTED, "", "recognition language not installed: " + names, "install " + packages);
}

} // namespace

tesseract::TessBaseAPI& ThreadEngine(const std::string& languages)
{
    thread_local LoadedEngine engine;
    if (engine.api && engine.languages == languages)
        return *engine.api;
    engine.languages.clear();
    engine.api = std::make_unique<tesseract::TessBaseAPI>();
    std::vector<std::string> missing = LanguagesNotLoaded(*engine.api, languages);
    if (!missing.empty()) {
        engine.api.reset();
        ThrowNotInstalled(missing);
    }
    // The engine's own default takes the page for one block of text, and
    // finds none in the cells of a ruled table: a scan's layout is to be found.
    engine.api->SetPageSegMode(tesseract::PSM_AUTO);
    engine.languages = languages;
    return *engine.api;
}
