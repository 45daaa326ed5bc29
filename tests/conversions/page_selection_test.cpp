// PageSelection: which pages of a job a batch takes, from a list such as 1-3,5,8-.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <lumpda_batch.hpp>
#include <lumpda_status.h>

namespace {

// A selection that was never parsed has no upper bound, so even INT64_MAX is in it.
TEST(PageSelection, TakesEveryPageByDefault)
{
    lumpda::PageSelection all;
    EXPECT_TRUE(all.TakesAll());
    for (int64_t page : {int64_t{1}, int64_t{2}, INT64_MAX}) EXPECT_TRUE(all.Contains(page)) << page;
}

// Each row gives pages inside the list and pages just outside it, so that an off-by-one at either
// end of a range shows.
TEST(PageSelection, TakesThePagesTheListNames)
{
    struct {
        const char* list;
        std::vector<int64_t> taken;
        std::vector<int64_t> left;
    } const rows[] = {
        {"1-3,5,8-", {1, 2, 3, 5, 8, 9, 1000000, INT64_MAX}, {4, 6, 7}},
        {"2", {2}, {1, 3}},
        {"4-4", {4}, {3, 5}},
        {"3-", {3, 4, INT64_MAX}, {1, 2}},
        {"5,1", {1, 5}, {2, 3, 4, 6}},                // in any order
        {"2-6,4-9", {2, 6, 7, 9}, {1, 10}},           // ranges may overlap
        {"007", {7}, {6, 8}},
        {"9223372036854775807", {INT64_MAX}, {1}},    // the largest page number
    };
    for (const auto& row : rows) {
        lumpda::PageSelection selection = lumpda::PageSelection::Parse(row.list);
        // A parsed list does not count as taking all, even when its last range is open, as in
        // "3-".
        EXPECT_FALSE(selection.TakesAll()) << row.list;
        for (int64_t page : row.taken) EXPECT_TRUE(selection.Contains(page)) << row.list << " takes " << page;
        for (int64_t page : row.left) EXPECT_FALSE(selection.Contains(page)) << row.list << " leaves " << page;
    }
}

// Covers page 0, reversed ranges, empty items, signs, blanks and numbers above INT64_MAX, which
// must be refused and not wrapped into a valid page.
TEST(PageSelection, RefusesAListThatIsNotOneAndSaysWhy)
{
    for (const char* list : {"", "0", "0-3", "3-1", "1,", ",1", "1,,2", "a", "1-2-3", "-5", "1--2", " 1", "1 ", "+1",
                             "1.5", "99999999999999999999", "1-99999999999999999999"}) {
        try {
            lumpda::PageSelection::Parse(list);
            // Not fatal, so the remaining lists are still tried.
            ADD_FAILURE() << "'" << list << "' was taken";
        } catch (const lumpda::Error& refused) {
            EXPECT_EQ(refused.status(), ERR_INVALID_PARAMETER) << list;
            // The quotes belong to the search: a bare "a" would be found in almost any message.
            EXPECT_NE(std::string(refused.what()).find(std::string("'") + list + "'"), std::string::npos)
                << "the message quotes the list: " << refused.what();
            EXPECT_FALSE(refused.reason().empty()) << list;
        }
    }
}

} // namespace
