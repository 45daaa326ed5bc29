// Pixels through libtiff's codec: what the library codes libtiff decodes to
// the same bitmap, what libtiff codes the library decodes to the same bitmap,
// row by row as whole, and damaged data as far as it goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "library_fixtures.h"
#include "lumpda.hpp"

namespace {

using lumpda::Compression;

// One way to code a page, with the size of the bitmap to code. The name becomes part of the test's
// name, so it has to be unique and made of letters, digits and underscores. Fill order 1 puts the
// leftmost pixel in a byte's high bit, 2 in its low bit.
struct CodecCase {
    const char* name;
    Compression compression;
    int fillOrder;
    int32_t width;
    int32_t length;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const CodecCase& c, std::ostream* os) { *os << c.name; }

class Codec : public ::testing::TestWithParam<CodecCase> {};

// Describes the coded data to the decoder. The size, compression and fill order must be the ones
// LibtiffEncode was given, as the coded bytes alone don't tell them; the other attributes keep
// their defaults.
lumpda::PageAttributes AttributesOf(const CodecCase& c)
{
    lumpda::PageAttributes a;
    a.compression = c.compression;
    a.width = c.width;
    a.length = c.length;
    a.fillOrder = c.fillOrder;
    return a;
}

TEST_P(Codec, LibraryDecodesWhatLibtiffCodes)
{
    const CodecCase& c = GetParam();
    const lumpda::Bitmap bitmap = PatternBitmap(c.width, c.length, 3);
    const std::vector<uint8_t> data = LibtiffEncode(bitmap, c.compression, c.fillOrder);
    const lumpda::Bitmap decoded = lumpda::DecodePage(AttributesOf(c), data);
    EXPECT_EQ(decoded.width(), c.width);
    EXPECT_EQ(decoded.length(), c.length);
    // Compares whole bytes, so the padding bits after the last pixel of a row have to agree as
    // well.
    EXPECT_EQ(decoded.bits(), bitmap.bits());
    EXPECT_FALSE(decoded.damaged()) << decoded.damage;

    // The same data again through the row interface, which has to give the same rows as the whole
    // decode above.
    lumpda::RowDecoder rows(AttributesOf(c), data);
    std::vector<uint8_t> row(rows.rowBytes());
    for (int32_t y = 0; y < c.length; ++y) {
        // row() is the index of the row the coming Next gives, so it equals y before the call and
        // c.length once the last row is out.
        ASSERT_EQ(rows.row(), y);
        ASSERT_TRUE(rows.Next(row));
        ASSERT_TRUE(std::equal(row.begin(), row.end(), bitmap.row(y).begin())) << "row " << y;
    }
    // Past the end Next returns false and the position stays where it was.
    EXPECT_FALSE(rows.Next(row));
    EXPECT_EQ(rows.row(), c.length);
}

// The widths cover rows that end inside a byte and rows that fill it: 203 pixels take 26 bytes
// with 5 bits of padding, 17 take 3 bytes with 7, while 64 and 8 leave none.
INSTANTIATE_TEST_SUITE_P(
    Library, Codec,
    ::testing::Values(CodecCase{"g4", Compression::Group4, 1, 203, 77},
                      CodecCase{"g4_lsb_first", Compression::Group4, 2, 64, 40},
                      CodecCase{"g3", Compression::Group3, 1, 130, 33},
                      CodecCase{"g3_lsb_first", Compression::Group3, 2, 17, 9},
                      CodecCase{"none", Compression::None, 1, 99, 21},
                      CodecCase{"none_lsb_first", Compression::None, 2, 8, 3},
                      CodecCase{"one_pixel", Compression::Group4, 1, 1, 1}),
    [](const ::testing::TestParamInfo<CodecCase>& c) { return std::string(c.param.name); });

TEST(Group4, LibtiffDecodesWhatTheLibraryCodes)
{
    // The first element names the type, and the braced pairs after it are converted to it. The
    // sizes run from a single pixel through a wide, short page to one narrower than a byte.
    for (auto [width, length] : {std::pair{203, 77}, {1, 1}, {2480, 9}, {7, 300}}) {
        const lumpda::Bitmap bitmap = PatternBitmap(width, length, 5);
        const lumpda::Page page = G4Page(bitmap);
        EXPECT_EQ(LibtiffDecode(page.attributes, page.data).bits(), bitmap.bits()) << width << " x " << length;
    }
}

TEST(Group4, RefusesABitmapWithNoPixels)
{
    EXPECT_THROW(lumpda::EncodeGroup4(lumpda::Bitmap()), lumpda::Error);
    EXPECT_THROW(lumpda::EncodeGroup4(lumpda::Bitmap(0, 5)), lumpda::Error);
}

// A bitmap's size is set when it is made, so that it and the bits never disagree.
template <class B>
concept SizeOrBitsCanBeSet = requires(B& b) { b.width = 1; } || requires(B& b) { b.length = 1; } ||
                             requires(B& b) { b.bits.clear(); } || requires(B& b) { b.bits().clear(); };
// The test has to be a concept: an invalid expression counts as false only where it depends on a
// template parameter, and written directly on Bitmap it would stop the compilation.
static_assert(!SizeOrBitsCanBeSet<lumpda::Bitmap>);

TEST(Bitmaps, InkIsOneAndPaddingStaysPaper)
{
    lumpda::Bitmap bitmap(10, 2);
    EXPECT_EQ(bitmap.rowBytes(), 2u);
    bitmap.setInk(0, 0, true);
    bitmap.setInk(9, 1, true);
    // Rows start on a byte boundary, so row 1 begins at byte 2. Pixel 9 of it lies in byte 2 + 9 /
    // 8 = 3, at bit 0x80 >> 9 % 8 = 0x40.
    EXPECT_EQ(bitmap.bits(), (std::vector<uint8_t>{0x80, 0x00, 0x00, 0x40}));
    EXPECT_TRUE(bitmap.ink(9, 1));
    bitmap.setInk(0, 0, false);
    EXPECT_FALSE(bitmap.ink(0, 0));
    EXPECT_THROW(lumpda::Bitmap(-1, 5), lumpda::Error);
}

TEST(Bitmaps, APixelOrRowOutsideIsAnError)
{
    lumpda::Bitmap bitmap(10, 10);
    // A const view of the same bitmap, so that the const overload of row() is checked beside the
    // writable one.
    const lumpda::Bitmap& seen = bitmap;
    // Column 10 is the subtle case: a row has 2 bytes, 16 bits, so that position exists in memory
    // as padding and only a check against the width can refuse it.
    for (auto [x, y] : {std::pair{20, 20}, {10, 0}, {0, 10}, {-1, 0}, {0, -1}, {INT32_MIN, 3}}) {
        const std::string where = "no pixel " + std::to_string(x) + ", " + std::to_string(y);
        try {
            bitmap.setInk(x, y, true);
            ADD_FAILURE() << where << " was set";
        } catch (const lumpda::Error& e) {
            EXPECT_EQ(e.status(), ERR_INVALID_PARAMETER);
            EXPECT_STREQ(e.what(), (where + " in a bitmap of 10 by 10 pixels (ERR_INVALID_PARAMETER)").c_str());
        }
        EXPECT_THROW(seen.ink(x, y), lumpda::Error) << where;
    }
    for (int32_t y : {-1, 10}) {
        EXPECT_THROW(bitmap.row(y), lumpda::Error) << y;
        EXPECT_THROW(seen.row(y), lumpda::Error) << y;
    }
    EXPECT_THROW(lumpda::Bitmap().row(0), lumpda::Error);
    // 10 rows of 2 bytes, all still paper. A refused setInk must not touch the bits before it
    // throws.
    EXPECT_EQ(bitmap.bits(), std::vector<uint8_t>(20)) << "nothing was written";
}

TEST(Bitmaps, MadeFromBitsOfItsSizeWithPaperPadding)
{
    const lumpda::Bitmap bitmap(10, 2, {0xFF, 0xFF, 0x80, 0x7F});
    // Only the top two bits of a row's second byte are pixels, so the constructor clears the rest:
    // 0xFF becomes 0xC0 and 0x7F becomes 0x40.
    EXPECT_EQ(bitmap.bits(), (std::vector<uint8_t>{0xFF, 0xC0, 0x80, 0x40}));
    EXPECT_TRUE(bitmap.ink(9, 1));
    // 10 by 2 pixels need exactly 4 bytes; too few and too many are both refused.
    for (size_t wrong : {0, 3, 5}) EXPECT_THROW(lumpda::Bitmap(10, 2, std::vector<uint8_t>(wrong)), lumpda::Error);
    EXPECT_THROW(lumpda::Bitmap(-8, 2, {}), lumpda::Error);
}

TEST(RowDecoders, MovedFromFailsCleanlyUntilAssigned)
{
    const lumpda::Page page = G4Page(PatternBitmap(30, 4));
    lumpda::RowDecoder rows(page.attributes, page.data);
    lumpda::RowDecoder taken = std::move(rows);
    std::vector<uint8_t> row(taken.rowBytes());
    EXPECT_TRUE(taken.Next(row));
    // Each call sits in its own function, so that one throwing doesn't keep the others from being
    // tried.
    for (const auto& call : std::vector<std::function<void()>>{[&] { rows.width(); }, [&] { rows.length(); },
                                                               [&] { rows.rowBytes(); }, [&] { rows.row(); },
                                                               [&] { rows.damage(); }, [&] { rows.Next(row); }}) {
        try {
            call();
            ADD_FAILURE() << "a call on a moved-from decoder returned";
        } catch (const lumpda::Error& e) {
            EXPECT_STREQ(e.what(), "the RowDecoder holds nothing (it was moved from; ERR_INVALID_HANDLE)");
        }
    }
    // Assignment makes the emptied object usable again, starting at row 0 whatever the decoder
    // moved out of it has read.
    rows = lumpda::RowDecoder(page.attributes, page.data);
    EXPECT_EQ(rows.row(), 0);
    EXPECT_TRUE(rows.Next(row));
}

// A page cut short decodes as far as its data goes: the rows it has are the
// page's, the rest paper, and the damage is named.
TEST(Damage, ACutPageDecodesAsFarAsItGoes)
{
    const lumpda::Bitmap bitmap = PatternBitmap(300, 200, 2);
    lumpda::Page page = G4Page(bitmap);
    // Half of the coded bytes are dropped while the attributes still claim 200 rows, so the
    // decoded bitmap keeps its full length.
    page.data.resize(page.data.size() / 2);
    const lumpda::Bitmap decoded = lumpda::DecodePage(page.attributes, page.data);
    EXPECT_TRUE(decoded.damaged());
    EXPECT_NE(decoded.damage.find("Premature EOF"), std::string::npos) << decoded.damage;
    ASSERT_EQ(decoded.length(), 200);
    // A row of 300 pixels takes 38 bytes, so this compares the first 40 rows, 1520 bytes.
    EXPECT_TRUE(std::equal(decoded.bits().begin(), decoded.bits().begin() + 40 * 38, bitmap.bits().begin()))
        << "the first rows decode whole";
    // Offset of the last row, 7600 - 38 = 7562. The pattern has an inked border, so an all-zero
    // row here can't have come from the original.
    const size_t lastRow = decoded.bits().size() - decoded.rowBytes();
    EXPECT_TRUE(std::all_of(decoded.bits().begin() + lastRow, decoded.bits().end(), [](uint8_t b) { return b == 0; }));
}

// Data of which not even the first row decodes: the rows come as paper with
// the damage named, a row at a time, whatever the page claims; a whole
// bitmap of it is refused, so that it takes none of the memory claimed.
TEST(Damage, DataThatDoesNotDecodeAtAllComesAsPaper)
{
    lumpda::PageAttributes a;
    a.compression = Compression::Group4;
    a.width = 99999;
    a.length = 99999;
    for (const std::vector<uint8_t>& data : {std::vector<uint8_t>{}, std::vector<uint8_t>(3, 0)}) {
        lumpda::RowDecoder rows(a, data);
        // Filled with ink beforehand, so that zeros afterwards prove Next wrote paper into the
        // buffer.
        std::vector<uint8_t> row(rows.rowBytes(), 0xFF);
        // Stops after 1000 rows, enough to show that rows keep coming without going through all
        // 99999.
        int32_t count = 0;
        while (rows.Next(row) && count < 1000) ++count;
        EXPECT_EQ(count, 1000);
        EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](uint8_t b) { return b == 0; }));
        // Counts the rows that came from the data, unlike the rows handed out, which are already
        // over 1000 here.
        EXPECT_EQ(rows.decodedRows(), 0);
        EXPECT_FALSE(rows.damage().empty());
        // The cut page above, which had some good rows, comes back as a damaged bitmap; with none,
        // DecodePage throws instead of setting aside 12500 bytes for each of 99999 rows, about
        // 1.25 GB.
        try {
            lumpda::DecodePage(a, data);
            ADD_FAILURE() << "decoded";
        } catch (const lumpda::Error& e) {
            EXPECT_EQ(e.status(), ERR_BAD_FORMAT) << e.what();
        }
    }
}

// Data that goes on past the page's last row (its length says fewer rows than
// the data holds) is told apart from data that ends there, in every
// compression; the rows the length takes decode as they are.
TEST(Damage, DataPastTheLastRowIsTold)
{
    const lumpda::Bitmap bitmap = PatternBitmap(203, 97, 4);
    struct Case {
        const char* name;
        Compression compression;
        int fillOrder;
    } const cases[] = {{"group 4", Compression::Group4, 1},
                       {"group 3", Compression::Group3, 2},
                       {"none", Compression::None, 1}};
    for (const Case& c : cases) {
        lumpda::PageAttributes a = lumpda::AttributesFor(bitmap);
        a.compression = c.compression;
        a.fillOrder = c.fillOrder;
        const std::vector<uint8_t> data = c.compression == Compression::Group4 ? lumpda::EncodeGroup4(bitmap)
                                          : LibtiffEncode(bitmap, c.compression, c.fillOrder);
        // At the true length nothing may be reported, so the codes that close the data must not be
        // taken for further rows.
        EXPECT_EQ(lumpda::CheckPageData(a, data), "") << c.name;
        // Leaves 57 of the 97 rows unread. Uncompressed, at 26 bytes a row, that is 1482 of the
        // 2522 bytes.
        a.length = 40;
        const std::string problem = lumpda::CheckPageData(a, data);
        EXPECT_EQ(problem, "the image data goes on past the last row (row 40): the page's length leaves part of it "
                           "unread")
            << c.name;
        // Surplus data is a finding of CheckPageData alone; decoding the shortened page reports no
        // damage.
        const lumpda::Bitmap top = lumpda::DecodePage(a, data);
        EXPECT_FALSE(top.damaged()) << c.name;
        EXPECT_TRUE(std::equal(top.bits().begin(), top.bits().end(), bitmap.bits().begin())) << c.name;
    }
}

TEST(Damage, AttributesNoPageCanHaveAreRefused)
{
    lumpda::PageAttributes a;
    a.width = 10;
    a.length = 10;
    // The unary plus turns each lambda into a plain function pointer. Lambdas have distinct types,
    // and the list needs one common type.
    for (auto change : {+[](lumpda::PageAttributes& p) { p.width = 0; }, +[](lumpda::PageAttributes& p) { p.length = 100000; },
                        +[](lumpda::PageAttributes& p) { p.compression = Compression{2}; }}) {
        lumpda::PageAttributes bad = a;
        change(bad);
        // Empty data by itself doesn't make the constructor throw, as the test with undecodable
        // data shows, so the refusal comes from the attributes.
        EXPECT_THROW(lumpda::RowDecoder(bad, {}), lumpda::Error);
    }
    lumpda::RowDecoder rows(a, std::vector<uint8_t>(20));
    // 10 pixels need 2 bytes, so a buffer of 1 has to be refused rather than written past its end.
    std::vector<uint8_t> small(1);
    EXPECT_THROW(rows.Next(small), lumpda::Error) << "a row needs 2 bytes";
}

} // namespace
