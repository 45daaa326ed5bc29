// A C++ program that names its own types and constants like the driver's C
// headers do (Tag, TagList, IOFns, FIELD_LONG ...) includes the library's
// C++ headers and compiles: they bring none of those names with them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

// The program's own names, before and after the library's headers.
struct Tag {
    std::string name;
};
struct TagList {
    std::vector<Tag> tags;
};
struct IOFns {
    int open = 0;
};
using StreamHandle = std::string;
enum class PdaPage { FIELD_LONG, FIELD_RATIONAL, TAG_COMPRESSION, IO_OPEN_READ, PDA_PAGE_READ };

#include "lumpda.hpp"
#include "lumpda_batch.hpp"
#include "lumpda_pdf.hpp"

struct PdaInstance {
    TagList list;
    StreamHandle handle;
};

namespace {

TEST(UserNames, AProgramsOwnTagAndFriendsLiveBesideTheLibrary)
{
    PdaInstance mine{{{{"title"}}}, "handle"};
    EXPECT_EQ(mine.list.tags.at(0).name, "title");
    EXPECT_EQ(static_cast<int>(PdaPage::PDA_PAGE_READ), 4);
    EXPECT_EQ(IOFns{}.open, 0);
    // The library's statuses stay at hand.
    EXPECT_EQ(lumpda::StatusName(ERR_BAD_FORMAT), "ERR_BAD_FORMAT");
    EXPECT_EQ(lumpda::Dpi(300), lumpda::Divisor(4));
}

} // namespace
