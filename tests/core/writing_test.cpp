// Writing pages: bytes as given, bitmaps coded as Group 4, into files,
// stream modules and memory; what the format cannot hold is refused by name
// unless the nearest value is asked for; nothing existing is replaced unasked.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <type_traits>

#include "library_fixtures.h"
#include "lumpda.hpp"
#include "program_run.h"
#include "temp_dir.h"

namespace {

// A value of a page header record: five digits, zero-padded.
std::string Units(int32_t value)
{
    std::string digits = std::to_string(value);
    // A value may have five digits at most: with six, the unsigned subtraction would wrap around
    // and the string constructor would throw. The largest one passed here is 16 * 99 = 1584, which
    // becomes 01584.
    return std::string(5 - digits.size(), '0') + digits;
}

lumpda::PageAttributes SomePage(int32_t divisor = 4)
{
    // Size is stored as pixels times divisor in five digits, so 99999 is the limit. Divisor 34
    // still fits with 58752 by 74800 units; divisor 60 makes the width 103680 and is used where a
    // refusal is wanted.
    lumpda::PageAttributes a;
    a.compression = lumpda::Compression::Group4;
    a.width = 1728;
    a.length = 2200;
    a.resolution = lumpda::Divisor(divisor);
    a.xPosition = 12;
    a.yPosition = 34;
    a.fillOrder = 2;
    return a;
}

// These bytes are no real Group 4 data, so tests that use them may read the data back but not
// decode it. The i / 7 term breaks the 256-byte period that i * 31 alone would have, so data
// shifted by 256 bytes would not compare equal.
const std::vector<uint8_t> kData = [] {
    std::vector<uint8_t> data(5000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + i / 7);
    return data;
}();

class Writing : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so names such as page.pda can be used
    // again without meeting an earlier test's file.
    TempDir dir_;
};

TEST_F(Writing, PageReadsBackAsWritten)
{
    for (int32_t divisor : {1, 4, 6, 7, 16, 34}) {
        // Each divisor gets its own file name, because WritePage without replace refuses a name
        // that is taken.
        const std::string name = dir_.File("page" + std::to_string(divisor) + ".pda");
        lumpda::WritePage(name, SomePage(divisor), kData);
        lumpda::Document document(name);
        EXPECT_EQ(document.attributes(), SomePage(divisor)) << divisor;
        EXPECT_EQ(document.ReadData(), kData);
    }
}

TEST_F(Writing, MemoryHoldsTheSameBytesAsAFile)
{
    const std::string name = dir_.File("page.pda");
    lumpda::WritePage(name, SomePage(), kData);
    std::vector<uint8_t> bytes = lumpda::WritePageToMemory(SomePage(), kData);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), ReadFile(name));
    lumpda::Document document = lumpda::Document::FromMemory(bytes);
    EXPECT_EQ(document.attributes(), SomePage());
    EXPECT_EQ(document.ReadData(), kData);
}

TEST_F(Writing, StreamModuleNamesWorkAndAreNotReplacedUnasked)
{
    const std::string name = "mem://library-writing-test.pda";
    lumpda::WritePage(name, SomePage(), kData);
    EXPECT_EQ(lumpda::Document(name).ReadData(), kData);
    // The second page has 10 bytes against the 5000 of kData, so the reads that follow tell at
    // once which of the two is stored. The refused write has to leave the first one whole.
    EXPECT_THROW(lumpda::WritePage(name, SomePage(), std::vector<uint8_t>(10)), lumpda::Error);
    EXPECT_EQ(lumpda::Document(name).ReadData(), kData);
    lumpda::WritePage(name, SomePage(), std::vector<uint8_t>(10), {.replace = true});
    EXPECT_EQ(lumpda::Document(name).dataSize(), 10u);
}

TEST_F(Writing, ExistingDocumentIsKeptUnlessReplaceIsAsked)
{
    const std::string name = dir_.File("taken.pda");
    WriteFile(name, "keep me");
    try {
        lumpda::WritePage(name, SomePage(), kData);
        FAIL() << "replaced";
    } catch (const lumpda::Error& e) {
        EXPECT_EQ(e.status(), ERR_CREATE_FAILED);
        // The system's error number comes along with the status, which lets a caller recognise a
        // name that is already taken.
        EXPECT_EQ(e.errorNumber(), EEXIST);
        EXPECT_EQ(e.document(), name);
    }
    EXPECT_EQ(ReadFile(name), "keep me");
    lumpda::WritePage(name, SomePage(), kData, {.replace = true});
    EXPECT_EQ(lumpda::Document(name).ReadData(), kData);
    EXPECT_EQ(FolderEntries(dir_.path()), std::vector<std::string>{"taken.pda"}) << "no temporary file stays";
}

TEST_F(Writing, AFailedWriteLeavesNothing)
{
    // Three different reasons to fail: a folder that is not there, a width of 1728 * 60 = 103680
    // units, and an http name as the target. The listing at the end shows that none of them left a
    // partial or temporary file.
    EXPECT_THROW(lumpda::WritePage(dir_.File("no-such-folder/page.pda"), SomePage(), kData), lumpda::Error);
    EXPECT_THROW(lumpda::WritePage(dir_.File("page.pda"), SomePage(60), kData), lumpda::Error) << "width too large";
    EXPECT_THROW(lumpda::WritePage("http://127.0.0.1:9/page.pda", SomePage(), kData), lumpda::Error);
    EXPECT_TRUE(FolderEntries(dir_.path()).empty());
}

struct Refusal {
    // This also becomes the test's name, so it has to be unique and made of letters, digits and
    // underscores only.
    const char* name;
    lumpda::PageAttributes attributes;
    const char* problemPart;
    int32_t nearestDivisor; // what Fit::Nearest stores; 0 when it refuses too
};

// GoogleTest finds this function by argument type; without it, a failing case would be printed as
// the raw bytes of the struct.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

// The parameter is a plain function pointer, so the lambdas given to it must capture nothing. Each
// starts from a fresh SomePage, so a case differs from a writable page in just the field it
// changes.
lumpda::PageAttributes With(void (*change)(lumpda::PageAttributes&))
{
    lumpda::PageAttributes a = SomePage();
    change(a);
    return a;
}

// Writing already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Refusals : public Writing, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, NameTheValueUnlessNearestIsAsked)
{
    const Refusal& c = GetParam();
    const std::string name = dir_.File("page.pda");
    try {
        lumpda::WritePage(name, c.attributes, kData);
        FAIL() << "wrote";
    } catch (const lumpda::Error& e) {
        EXPECT_EQ(e.status(), ERR_INVALID_PARAMETER) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.problemPart), std::string::npos) << e.what();
        EXPECT_EQ(e.document(), name);
    }
    // The next write does not ask for replace, so a file left behind by the refused one would also
    // make it fail for the wrong reason.
    EXPECT_FALSE(FileExists(name));
    if (c.nearestDivisor == 0) {
        // Nearest adjusts the resolution alone. A bad fill order, compression or position, or a
        // size that no divisor can hold, is still refused.
        EXPECT_THROW(lumpda::WritePage(name, c.attributes, kData, {.resolution = lumpda::Fit::Nearest}), lumpda::Error);
        return;
    }
    lumpda::WritePage(name, c.attributes, kData, {.resolution = lumpda::Fit::Nearest});
    lumpda::PageAttributes stored = lumpda::Document(name).attributes();
    EXPECT_EQ(stored.resolution.divisor(), c.nearestDivisor);
    EXPECT_EQ(stored.width, c.attributes.width);
}

// The nearest divisor has to hold both sides. For the first case the message names the width, yet
// the length sets the limit: 2200 * 45 = 99000 fits and 2200 * 46 = 101200 does not. A length of
// 60000 fits only at divisor 1, and a width of 100000 is past 99999 even there.
INSTANTIATE_TEST_SUITE_P(
    Library, Refusals,
    ::testing::Values(
        Refusal{"width_past_99999_units", With([](auto& a) { a.resolution = lumpda::Divisor(60); }),
                "width of 1728 pixels", 45},
        Refusal{"length_past_99999_units", With([](auto& a) { a.length = 60000; }), "length of 60000", 1},
        Refusal{"no_divisor_holds_it", With([](auto& a) { a.width = 100000; }), "width of 100000", 0},
        Refusal{"empty_page", With([](auto& a) { a.length = 0; }), "0 pixels", 0},
        Refusal{"unknown_compression", With([](auto& a) { a.compression = lumpda::Compression{5}; }),
                "compression 5", 0},
        Refusal{"fill_order_3", With([](auto& a) { a.fillOrder = 3; }), "fill order 3", 0},
        Refusal{"negative_position", With([](auto& a) { a.xPosition = -1; }), "position -1", 0}),
    [](const ::testing::TestParamInfo<Refusal>& c) { return std::string(c.param.name); });

// A resolution is never a bare number, so that a dpi is never taken for a
// divisor: WriteBitmap(name, bitmap, 75) does not compile.
template <class R>
concept WritesBitmapAt = requires(const lumpda::Bitmap& bitmap, R resolution) {
    lumpda::WriteBitmap("page.pda", bitmap, resolution);
};
template <class R>
concept GivesAttributesAt = requires(const lumpda::Bitmap& bitmap, R resolution) {
    lumpda::AttributesFor(bitmap, resolution);
};
static_assert(WritesBitmapAt<lumpda::Resolution> && !WritesBitmapAt<int> && !WritesBitmapAt<double>);
static_assert(GivesAttributesAt<lumpda::Resolution> && !GivesAttributesAt<int>);
// This rules out an explicit Resolution(4) as well as an implicit conversion. The tests get their
// values from Dpi and Divisor, which both refuse what is out of range.
static_assert(!std::is_constructible_v<lumpda::Resolution, int> && !std::is_assignable_v<lumpda::Resolution&, int>);
static_assert(!std::is_default_constructible_v<lumpda::Resolution>);

TEST(Resolutions, ExactDpiOrTheNearestWhenAsked)
{
    // Nearest is measured in dpi: for 72 the neighbours are 1200 / 17 = 70.59 and 1200 / 16 = 75,
    // so 17 wins. Values beyond either end take the end itself: 5000 goes to divisor 1 and 1 dpi
    // to divisor 99.
    struct {
        double dpi;
        int32_t exact; // 0: refused
        int32_t nearest;
    } const rows[] = {{300, 4, 4}, {600, 2, 2}, {1200, 1, 1}, {1200.0 / 7, 7, 7}, {200, 6, 6}, {250, 0, 5},
                      {72, 0, 17}, {5000, 0, 1}, {1200.0 / 49, 49, 49}, {1200.0 / 39, 39, 39}, {1, 0, 99},
                      // 1200 / d as a float carries it, and just beyond what a float's rounding comes to
                      {static_cast<float>(1200.0 / 39), 39, 39}, {static_cast<float>(1200.0 / 99), 99, 99},
                      {1200.0 / 39 * (1 + 2e-5), 0, 39}, {1200.0 / 39 * (1 - 2e-5), 0, 39}};
    for (const auto& row : rows) {
        EXPECT_EQ(lumpda::Dpi(row.dpi, lumpda::Fit::Nearest), lumpda::Divisor(row.nearest)) << row.dpi;
        if (row.exact) EXPECT_EQ(lumpda::Dpi(row.dpi).divisor(), row.exact) << row.dpi;
        else EXPECT_THROW(lumpda::Dpi(row.dpi), lumpda::Error) << row.dpi;
    }
    // A float cannot hold a value such as 1200 / 7 exactly, so the exact mode has to allow for its
    // rounding at every divisor.
    for (int32_t d = 1; d <= lumpda::kMaxDivisor; ++d)
        EXPECT_EQ(lumpda::Dpi(static_cast<float>(1200.0 / d)).divisor(), d) << "a float of 1200 / " << d;
    // Nearest does not rescue these. NaN is false in every ordered comparison, so a range check
    // that only asks whether dpi is at or below zero would let it pass.
    for (double bad : {0.0, -300.0, std::nan("")})
        EXPECT_THROW(lumpda::Dpi(bad, lumpda::Fit::Nearest), lumpda::Error) << bad;
    // The nearest is named with digits enough to tell it from the value refused.
    struct {
        double dpi;
        const char* message;
    } const refusals[] = {
        {250, "cannot store a resolution of 250 dpi (a page holds 1200 / d dpi for a whole d up to 99: the nearest "
              "is 240 dpi; ERR_INVALID_PARAMETER)"},
        {30.7698, "cannot store a resolution of 30.7698 dpi (a page holds 1200 / d dpi for a whole d up to 99: the "
                  "nearest is 30.76923 dpi (1200 / 39); ERR_INVALID_PARAMETER)"},
    };
    for (const auto& refusal : refusals) {
        try {
            lumpda::Dpi(refusal.dpi);
            ADD_FAILURE() << refusal.dpi << " dpi taken";
        } catch (const lumpda::Error& e) {
            EXPECT_STREQ(e.what(), refusal.message);
        }
    }
}

TEST(Resolutions, DivisorsRunFrom1To99)
{
    EXPECT_EQ(lumpda::Divisor(4), lumpda::Dpi(300));
    EXPECT_DOUBLE_EQ(lumpda::Divisor(7).dpi(), 1200.0 / 7);
    EXPECT_EQ(lumpda::Divisor(99).divisor(), 99);
    for (int32_t bad : {0, -4, 100}) {
        try {
            lumpda::Divisor(bad);
            ADD_FAILURE() << bad << " taken";
        } catch (const lumpda::Error& e) {
            EXPECT_EQ(e.status(), ERR_INVALID_PARAMETER);
            EXPECT_NE(std::string(e.what()).find("divisor of " + std::to_string(bad)), std::string::npos) << e.what();
        }
    }
}

// Every divisor is stored, also those whole dots per inch cannot name (the
// driver takes 1200 / 39 dpi as 30, which alone stores 40), and with it the
// units of size and position.
TEST_F(Writing, EveryDivisorIsStoredAndReadBack)
{
    for (int32_t d = 1; d <= lumpda::kMaxDivisor; ++d) {
        lumpda::PageAttributes a = lumpda::AttributesFor(PatternBitmap(16, 8), lumpda::Divisor(d), 3, 1);
        const std::vector<uint8_t> file = lumpda::WritePageToMemory(a, lumpda::EncodeGroup4(PatternBitmap(16, 8)));
        EXPECT_EQ(lumpda::Document::FromMemory(file).attributes(), a) << d;
        // The 25 characters after the first byte are four numbers of five digits, the divisor in
        // three, a 0 and a newline. For d = 7 they read 00021 00007 00112 00056 007 0 without the
        // spaces: position 3 and 1, then size 16 and 8, each times 7.
        EXPECT_EQ(std::string(file.begin() + 1, file.begin() + 26),
                  Units(3 * d) + Units(d) + Units(16 * d) + Units(8 * d) + "0" + (d < 10 ? "0" : "") +
                      std::to_string(d) + "0\n")
            << d;
    }
}

TEST_F(Writing, BitmapIsStoredAsGroup4AndDecodesToItself)
{
    const lumpda::Bitmap bitmap = PatternBitmap(203, 77);
    const std::string name = dir_.File("bitmap.pda");
    lumpda::WriteBitmap(name, bitmap, lumpda::Divisor(6));
    lumpda::Document document(name);
    // The page was written with Divisor(6) and is compared with Dpi(200), so this also relies on
    // both giving the same resolution: 1200 / 200 = 6.
    EXPECT_EQ(document.attributes(), lumpda::AttributesFor(bitmap, lumpda::Dpi(200)));
    EXPECT_EQ(document.attributes().compression, lumpda::Compression::Group4);
    lumpda::Bitmap decoded = document.Decode();
    EXPECT_EQ(decoded.bits(), bitmap.bits());
    EXPECT_FALSE(decoded.damaged());
}

TEST_F(Writing, BitmapAtADpiIsStoredAtThatDpi)
{
    const std::string name = dir_.File("bitmap.pda");
    lumpda::WriteBitmap(name, PatternBitmap(40, 30), lumpda::Dpi(75));
    // Kept by value, because the Document is a temporary that is gone after this statement.
    const lumpda::Resolution stored = lumpda::Document(name).attributes().resolution;
    EXPECT_DOUBLE_EQ(stored.dpi(), 75.0);
    EXPECT_EQ(stored.divisor(), 16);
}

} // namespace
