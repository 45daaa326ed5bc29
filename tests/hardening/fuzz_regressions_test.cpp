// Every input the fuzzers start from (the seeds the build makes) and every
// input kept from a fixed finding (fuzz/regressions/) runs through its fuzz
// check in the normal suite.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "document_check.h"
#include "from_tiff_check.h"
#include "tag_check.h"

namespace {

using CheckFn = Finding (*)(const uint8_t*, size_t);

// Ties a check to the folder name of its inputs: the name is the last folder below both input
// roots and also begins the test's name.
struct Fuzzer {
    const char* name;
    CheckFn check;
};

constexpr Fuzzer kFuzzers[] = {
    {"document", CheckDocument},
    {"tags", CheckPageTags},
    {"from_tiff", CheckFromTiff},
};

struct KeptInput {
    const Fuzzer* fuzzer;
    std::filesystem::path path;
};

// The result points into kFuzzers, which has static storage, so the pointers stay valid for as
// long as the tests hold their parameters.
std::vector<KeptInput> KeptInputs()
{
    std::vector<KeptInput> inputs;
    for (const Fuzzer& fuzzer : kFuzzers)
        for (const std::filesystem::path& root : {std::filesystem::path(LUM_FUZZ_SEED_DIR) / fuzzer.name,
                                                   std::filesystem::path(LUM_SOURCE_DIR) / "fuzz/regressions" / fuzzer.name}) {
            // With an error code the iterator doesn't throw on a folder that can't be opened but
            // equals the end, so a fuzzer without kept inputs adds nothing.
            std::error_code missing;
            for (const auto& entry : std::filesystem::directory_iterator(root, missing))
                if (entry.is_regular_file()) inputs.push_back({&fuzzer, entry.path()});
        }
    return inputs;
}

void PrintTo(const KeptInput& input, std::ostream* out) { *out << input.path; }

class FuzzInputs : public ::testing::TestWithParam<KeptInput> {};

TEST_P(FuzzInputs, PassTheirCheck)
{
    std::ifstream in(GetParam().path, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << GetParam().path;
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(GetParam().fuzzer->check(bytes.data(), bytes.size()), "") << GetParam().path;
}

// The grandparent folder tells the two roots apart: fuzz/regressions/tags/a-1.bin becomes
// tags_regressions_a_1_bin. GoogleTest needs distinct names of letters, digits and underscores, so
// files in one folder must differ in more than punctuation.
std::string CaseName(const ::testing::TestParamInfo<KeptInput>& info)
{
    std::string name = std::string(info.param.fuzzer->name) + "_" +
                       info.param.path.parent_path().parent_path().filename().string() + "_" +
                       info.param.path.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzInputs, ::testing::ValuesIn(KeptInputs()), CaseName);

} // namespace
