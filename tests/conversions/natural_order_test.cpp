// NaturalLess: the order of pages in a folder, numbers by their value.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <lumpda_batch.hpp>

namespace {

TEST(NaturalOrder, ComparesRunsOfDigitsByValueAndTheRestByByte)
{
    struct {
        const char* before;
        const char* after;
    } const rows[] = {
        {"page2", "page10"},                                    // by value, not by the first digit
        {"page9.pda", "page10.pda"},
        {"2", "10"},
        {"box 2/page1", "box 10/page1"},                        // every run, not only the last
        {"page10a", "page10b"},                                 // equal numbers: the rest decides
        {"page1", "page1a"},                                    // a prefix first
        {"page", "page1"},
        {"Page1", "page1"},                                     // byte by byte: capitals first
        {"page1", "page01"},                                    // same value: fewer leading zeros first
        {"page01x", "page1y"},                                  // ... unless something else differs
        {"a99999999999999999999", "a100000000000000000000"},    // beyond 64 bits
        {"a0000000000000000000000009", "a10"},                  // leading zeros do not count
        {"", "a"},
    };
    for (const auto& row : rows) {
        EXPECT_TRUE(lumpda::NaturalLess(row.before, row.after)) << row.before << " before " << row.after;
        EXPECT_FALSE(lumpda::NaturalLess(row.after, row.before)) << row.after << " not before " << row.before;
    }
}

TEST(NaturalOrder, NoNameComesBeforeItself)
{
    for (const char* name : {"", "page", "page10", "007", "a1b2c3"}) EXPECT_FALSE(lumpda::NaturalLess(name, name)) << name;
}

TEST(NaturalOrder, SortsAFolderOfPagesAsAPersonReadsThem)
{
    std::vector<std::string> names = {"page10.pda", "page2.pda", "page1.pda", "page010.pda", "cover.pda", "page20.pda"};
    std::sort(names.begin(), names.end(), lumpda::NaturalLess);
    EXPECT_EQ(names, (std::vector<std::string>{"cover.pda", "page1.pda", "page2.pda", "page10.pda", "page010.pda",
                                               "page20.pda"}));
}

} // namespace
