// The reader: each record form it accepts, and each bad input it refuses.
#include "engine_test_support.h"

using namespace PdaBytes;

namespace {

class Reader : public EngineTest {};

// The attributes a page has to report, in pixels and not in the units of the record. One
// resolution is enough because the test compares it with both the x and the y value.
struct Expected {
    int32_t width, length, xPosition, yPosition, compression, fillOrder;
    uint32_t resolution;
};

// A whole document, the attributes expected from it, and its page data with the chunk lengths and
// marks taken out.
struct ReadCase {
    const char* name;
    Bytes file;
    Expected page;
    Bytes data;
};

const Bytes kData = Payload(300);

// The cases vary the header (digit runs of 0, 24, 25 and 59, added fields, skipped records ahead
// of it) and what follows it, from no chunk at all to one of 9999 bytes. A page without chunks is
// still valid: it has empty data and a read status of 0.
std::vector<ReadCase> AcceptedFiles()
{
    // The fields are the compression digit, x, y, width, length, divisor and fill digit. Sizes are
    // in 1/1200 inch and the divisor turns them into pixels: 10368 / 6 = 1728 wide, 13200 / 6 =
    // 2200 long, at 1200 / 6 = 200 dpi. Compression digit 2 reads as Compression 4.
    PageHeaderFields g4{2, 0, 0, 10368, 13200, 6, 0};
    // Positions are divided like sizes: 600 / 4 = 150 and 1200 / 4 = 300. Compression digit 1
    // reads as Compression 3, and fill digit 1 as FillOrder 2.
    PageHeaderFields offset{1, 600, 1200, 2400, 4800, 4, 1};
    // Fill digits 0 and 1 read as FillOrder 1 and 2, while 5 comes through unchanged.
    PageHeaderFields fill5{0, 0, 0, 800, 800, 4, 5};
    // 1200 / 16 gives 75 dpi. The writer picks this same divisor for 72 dpi, so such a page does
    // not read back with the resolution it was given.
    PageHeaderFields at72{0, 0, 0, 1600, 160, 16, 0};
    // Kept in a variable so that the case with fields can take a range of it: fields stand between
    // the digits and the line feed, so the last byte is cut off and added again after them.
    const Bytes g4Record = HeaderRecord(g4);
    return {
        {"24-digit header, G4 at 200 dpi", Cat({HeaderRecord(g4), Chunk(kData), EndMarks()}),
         {1728, 2200, 0, 0, 4, 1, 200}, kData},
        {"positions, G3, fill digit 1", Cat({HeaderRecord(offset), Chunk(kData), EndMarks()}),
         {600, 1200, 150, 300, 3, 2, 300}, kData},
        {"fill-order digit 5", Cat({HeaderRecord(fill5), EndMarks()}), {200, 200, 0, 0, 1, 5, 300}, {}},
        {"divisor 16 reads as 75 dpi", Cat({HeaderRecord(at72), EndMarks()}), {100, 10, 0, 0, 1, 1, 75}, {}},
        {"empty digit run: the defaults", Cat({Text("0\n"), EndMarks()}), {2560, 0, 0, 0, 1, 1, 300}, {}},
        {"empty digit run with a field", Cat({Text("2"), Field(Text("abc")), Text("\n"), Chunk(kData), EndOfData()}),
         {2560, 0, 0, 0, 4, 1, 300}, kData},
        {"25-digit header", Cat({LongHeaderRecord(offset, 25), Chunk(kData), EndMarks()}),
         {600, 1200, 150, 300, 3, 2, 300}, kData},
        {"59-digit header", Cat({LongHeaderRecord(g4, 59), Chunk(kData), EndMarks()}),
         {1728, 2200, 0, 0, 4, 1, 200}, kData},
        {"header with fields", Cat({Bytes(g4Record.begin(), g4Record.end() - 1), Field(Text("ab")),
                                     Field(Payload(3000)), Text("\n"), Chunk(kData), EndMarks()}),
         {1728, 2200, 0, 0, 4, 1, 200}, kData},
        {"skipped record of type 3 first", Cat({Text("3\n"), Chunk(Text("hello")), EndOfData(), HeaderRecord(g4),
                                                Chunk(kData), EndMarks()}),
         {1728, 2200, 0, 0, 4, 1, 200}, kData},
        {"type A with a ZP field is skipped", Cat({Text("A12"), Field(Text("ZP")), Text("\n"), Chunk(Payload(3000)),
                                                   Chunk({}), EndOfData(), HeaderRecord(g4), EndMarks()}),
         {1728, 2200, 0, 0, 4, 1, 200}, {}},
        {"type 2 with a ZP field is skipped", Cat({Text("2"), Field(Text("ZP")),
                                                   Text("\n"), EndOfData(), HeaderRecord(g4), EndMarks()}),
         {1728, 2200, 0, 0, 4, 1, 200}, {}},
        {"data in many chunks, one of 0000 and one of 9999",
         Cat({HeaderRecord(g4), Chunk(Payload(10)), Chunk({}), Chunk(Payload(9999, 7)), EndMarks()}),
         {1728, 2200, 0, 0, 4, 1, 200}, Cat({Payload(10), Payload(9999, 7)})},
        {"no end-of-page mark after the data", Cat({HeaderRecord(g4), Chunk(kData), EndOfData()}),
         {1728, 2200, 0, 0, 4, 1, 200}, kData},
    };
}

TEST_F(Reader, AcceptsEachRecordForm)
{
    for (const ReadCase& c : AcceptedFiles()) {
        SCOPED_TRACE(c.name);
        MemoryStreams::Put("doc", c.file);
        PdaHost::Instance host(Memory(), "doc");
        ASSERT_EQ(host.Open(), 0);
        // Records skipped on the way to the header are not counted as pages.
        EXPECT_EQ(LumPdaDocPageCount(host.get()), 1);
        PdaPage page = nullptr;
        ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ), 0);
        PdaHost::Attributes a = PdaHost::GetAttributes(page);
        EXPECT_EQ(a.width, c.page.width);
        EXPECT_EQ(a.length, c.page.length);
        EXPECT_EQ(a.xPosition, c.page.xPosition);
        EXPECT_EQ(a.yPosition, c.page.yPosition);
        EXPECT_EQ(a.compression, c.page.compression);
        EXPECT_EQ(a.fillOrder, c.page.fillOrder);
        EXPECT_EQ(a.xResolution, c.page.resolution);
        EXPECT_EQ(a.yResolution, c.page.resolution);
        // Starts at a value other than the expected 0, so the check below passes only if the
        // helper sets it.
        int32_t status = -1;
        // With 1000 bytes asked for per call, the 300-byte payload fits in one call, while the
        // case of 10 + 9999 bytes has to be put together from several.
        EXPECT_EQ(PdaHost::ReadToEnd(host.get(), page, 1000, &status), c.data);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(LumPdaPageClose(page), 0);
        EXPECT_EQ(MemoryStreams::Get("doc"), c.file) << "reading writes nothing";
    }
}

// A document that must fail to open, with the status that both the open call and the error query
// have to give.
struct BadCase {
    const char* name;
    Bytes file;
    int32_t status;
};

// Two statuses are kept apart: ERR_BAD_FORMAT for a byte that is present but wrong, ERR_SHORT_READ
// for a document that ends while more is due. "0,0010abc" shows the second: the field announces 10
// bytes and 3 follow.
std::vector<BadCase> BadFiles()
{
    const Bytes header = HeaderRecord(PageHeaderFields{});
    PageHeaderFields divisor00;
    divisor00.divisor = 0;
    // One digit more than the longest run in the accepted list, which has 59. The type byte comes
    // in front and is not part of the run.
    std::string digits60(60, '0');
    return {
        {"a file of 0 bytes", {}, ERR_SHORT_READ},
        {"type byte 4", Text("4\n"), ERR_BAD_FORMAT},
        {"type byte 0x80", Cat({Bytes{0x80}, Text("\n")}), ERR_BAD_FORMAT},
        {"type A without a ZP field", Cat({Text("A"), Field(Text("ZQ")), Text("\n"), header}), ERR_BAD_FORMAT},
        {"ZP rule needs a payload of exactly two bytes", Cat({Text("A"), Field(Text("ZPx")), Text("\n"), header}),
         ERR_BAD_FORMAT},
        {"header cut short", Bytes(header.begin(), header.begin() + 12), ERR_SHORT_READ},
        {"header without its line feed", Bytes(header.begin(), header.end() - 1), ERR_SHORT_READ},
        {"digit run ended by a blank", Text("0000 \n"), ERR_BAD_FORMAT},
        {"digit run of 60", Text("0" + digits60 + "\n"), ERR_BAD_FORMAT},
        {"digit run of 10", Text("00000000000\n"), ERR_BAD_FORMAT},
        {"digit run of 23", Text("0" + std::string(23, '1') + "\n"), ERR_BAD_FORMAT},
        {"header with divisor 00", HeaderRecord(divisor00), ERR_BAD_FORMAT},
        {"field length with a letter", Text("0,00a2xx\n"), ERR_BAD_FORMAT},
        {"field cut short", Text("0,0010abc"), ERR_SHORT_READ},
        {"field followed by neither mark", Cat({Text("0"), Field(Text("ab")), Text("x\n")}), ERR_BAD_FORMAT},
        {"end-of-page mark before any header", Cat({Text("3\n"), EndOfData(), Bytes{0x0C}}), ERR_BAD_FORMAT},
        {"skipped chunk length with non-digits", Cat({Text("3\n"), Text("12a4"), EndOfData(), header}),
         ERR_BAD_FORMAT},
        {"skipped record without its end mark", Cat({Text("3\n"), Chunk(Payload(5))}), ERR_SHORT_READ},
        {"skipped chunk cut short", Cat({Text("3\n"), Text("0100"), Payload(50)}), ERR_SHORT_READ},
        {"nothing after a skipped record", Cat({Text("3\n"), EndOfData()}), ERR_SHORT_READ},
    };
}

TEST_F(Reader, RefusesEachBadFileAndClosesIt)
{
    for (const BadCase& c : BadFiles()) {
        SCOPED_TRACE(c.name);
        MemoryStreams::Put("doc", c.file);
        PdaHost::Instance host(Memory(), "doc");
        // Not an ASSERT, because failure is the expected result here and the checks below describe
        // the state it leaves: error kept, stream closed, no page to open.
        EXPECT_EQ(host.Open(), c.status);
        EXPECT_EQ(LumPdaError(host.get()), c.status);
        EXPECT_EQ(MemoryStreams::OpenCount(), 0) << "the document was closed";
        PdaPage page = nullptr;
        EXPECT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ), ERR_NO_SUCH_PAGE);
        EXPECT_EQ(MemoryStreams::Get("doc"), c.file) << "a refused file is left as it was";
    }
}

struct BadDataCase {
    const char* name;
    Bytes data; // what follows the header record
    size_t delivered;
    int32_t status;
};

// The header record is good in these cases, so the document and its page open normally and the
// fault shows only when the data is read.
TEST_F(Reader, BadPageDataFailsTheReadWithAStatus)
{
    const BadDataCase cases[] = {
        {"chunk length with non-digits", Cat({Chunk(Payload(10)), Text("00x1"), EndOfData()}), 0, ERR_BAD_FORMAT},
        {"no end-of-data mark", Chunk(Payload(10)), 0, ERR_SHORT_READ},
        {"chunk cut short", Text("0100abc"), 0, ERR_SHORT_READ},
    };
    for (const BadDataCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStreams::Put("doc", Cat({HeaderRecord(PageHeaderFields{}), c.data}));
        PdaHost::Instance host(Memory(), "doc");
        ASSERT_EQ(host.Open(), 0);
        PdaPage page = nullptr;
        ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ), 0);
        // Larger than the good data in front of each fault (10 bytes at most), so one call has to
        // run into it. The 10 good bytes of the first case are not handed over: the call returns
        // -1, not 10.
        char buffer[64];
        EXPECT_EQ(LumPdaPageRead(page, buffer, sizeof buffer), -1);
        EXPECT_EQ(LumPdaError(host.get()), c.status);
        EXPECT_EQ(LumPdaPageRead(page, buffer, sizeof buffer), -1) << "the failure stays put";
        EXPECT_EQ(LumPdaError(host.get()), c.status);
    }
}

TEST_F(Reader, HeaderPositionLiesPastSkippedRecords)
{
    // Visible to the host as the place where a written page goes.
    const Bytes skipped = Cat({Text("3\n"), Chunk(Text("hello")), EndOfData()});
    MemoryStreams::Put("doc", Cat({skipped, HeaderRecord(PageHeaderFields{}), Chunk(Payload(40)), EndMarks()}));
    {
        // The inner scope ends the host before the stream's bytes are fetched below.
        PdaHost::Instance host(Memory(), "doc");
        ASSERT_EQ(host.Open(), 0);
        PdaPage page = nullptr;
        ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_WRITE), 0);
        ASSERT_EQ(LumPdaPageWrite(page, "xyz", 3), 3);
        ASSERT_EQ(LumPdaPageClose(page), 0);
    }
    Bytes file = MemoryStreams::Get("doc");
    // 2 bytes for the type and line feed, 4 + 5 for the chunk and 1 for the end mark, so the
    // header record begins at offset 12.
    ASSERT_EQ(skipped.size(), 12u);
    EXPECT_TRUE(std::equal(skipped.begin(), skipped.end(), file.begin())) << "skipped records stay unchanged";
    // The new page ends at byte 47 (12 + 26 + 7 + 2), where the old one ran to byte 84. Just those
    // 47 bytes are compared, so the test says nothing about what comes after them.
    Bytes expected = Cat({skipped, HeaderRecord(PageHeaderFields{}), Chunk(Text("xyz")), EndMarks()});
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin()));
}

} // namespace
