// liblumpda.so exports exactly the entry point and its 23 operations.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {
// Runs nm on the built library and compares the names it defines for the dynamic linker with a
// fixed set, so an operation added, dropped or renamed shows up. If the command cannot be started,
// the helper returns an empty set, which fails the comparison instead of passing unnoticed.
std::set<std::string> DefinedDynamicSymbols(const std::string& library)
{
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only --format=posix " + library;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        char name[256], type[8];
        // The widths leave room for the terminating null in name and type. Lines without both
        // fields are skipped.
        if (std::sscanf(line, "%255s %7s", name, type) == 2) names.insert(name);
    }
    pclose(pipe);
    return names;
}
} // namespace

TEST(Exports, ExactlyTheDriverOperations)
{
    const std::set<std::string> expected = {
        "LumIFSetup", "LumPdaNew", "LumPdaNew2", "LumPdaFree", "LumPdaError", "LumPdaDocOpen",
        "LumPdaDocClose", "LumPdaDocTags", "LumPdaDocPageCount", "LumPdaDocPageCheck",
        "LumPdaDocPageMove", "LumPdaDocPageDelete", "LumPdaPageOpen", "LumPdaPageReset",
        "LumPdaPageClose", "LumPdaPageTags", "LumPdaPageRead", "LumPdaPageWrite", "LumPdaPageGetData",
        "LumPdaGetName", "LumPdaSetIOFns", "LumPdaGetIOFns", "LumPdaGetFormatCount",
        "LumPdaGetFormatName"};
    std::set<std::string> exported = DefinedDynamicSymbols(std::string(LUM_LIB_DIR) + "/liblumpda.so");
    // Sanitizer builds add their runtime's interceptors; only our names count.
    std::erase_if(exported, [](const std::string& s) { return s.rfind("Lum", 0) != 0; });
    EXPECT_EQ(exported, expected);
    // Since the sets are equal, this checks the list above too, should a name be lost from both.
    EXPECT_EQ(exported.size(), 24u);
}
