// The writer: the exact bytes of written pages, the chunking of writes, the
// header rewrite at close and the tags a page is opened with.
#include <cstring>

#include "engine_test_support.h"

using namespace PdaBytes;

namespace {

class Writer : public EngineTest {};

TEST_F(Writer, TheWorkedExampleThroughTheEntryTable)
{
    LumPdaEntryTable api;
    int32_t value = 0;
    ASSERT_EQ(LumIFSetup(&value, &api), 0);
    PdaInstance instance = nullptr;
    ASSERT_EQ(api.New(&instance), 0);
    api.SetIOFns(instance, &Memory());
    TagSetData(TagListFind(api.DocTags(instance), TAG_DOC_NAME), 0, FIELD_ASCII, 8, "g4.pda");
    ASSERT_EQ(api.DocOpen(instance), 0);
    PdaPage page = nullptr;
    ASSERT_EQ(api.PageOpen(instance, &page, 1, PDA_PAGE_WRITE), 0);
    PdaHost::Attributes a;
    a.width = 1728;
    a.length = 2200;
    a.compression = 4;
    a.xResolution = a.yResolution = 200;
    // Set after the page is open, so these values reach the record through the rewrite at close:
    // 1200 / 200 = 6 is the divisor, 1728 * 6 = 10368 and 2200 * 6 = 13200 the sizes, and
    // Compression 4 becomes the leading 2.
    PdaHost::SetAttributes(page, a);
    const Bytes data = Payload(3000);
    EXPECT_EQ(api.PageWrite(page, data.data(), 3000), 3000);
    EXPECT_EQ(api.PageClose(page), 0);
    EXPECT_EQ(api.DocPageCount(instance), 1);
    EXPECT_EQ(api.DocClose(instance), 0);
    EXPECT_EQ(api.Free(instance), 0);

    // 3000 bytes split into 2048 and 952, each behind a length of four decimal digits. The total
    // is 26 + 4 + 2048 + 4 + 952 + 2 = 3036 bytes.
    Bytes expected = Cat({Text("2000000000010368132000060\n"), Text("2048"),
                          Bytes(data.begin(), data.begin() + 2048), Text("0952"),
                          Bytes(data.begin() + 2048, data.end()), EndMarks()});
    ASSERT_EQ(expected.size(), 3036u);
    EXPECT_EQ(MemoryStreams::Get("g4.pda"), expected);
}

// The change is a plain function pointer, so the lambdas in the table cannot capture anything.
struct CloseCase {
    const char* name;
    void (*change)(PdaPage);
    const char* record; // the page header record after close
    int32_t status;
};

TEST_F(Writer, PageCloseWritesTheMarksAndRewritesTheHeader)
{
    // The divisor is 1200 / XResolution with the remainder dropped: 250 dpi gives 4, 96 gives 12,
    // 1000 gives 1. It must lie in 1 to 99, hence the refusal of 12 dpi (100) and 1201 dpi (0).
    // Sizes are multiplied by it and have five digits: 24999 * 4 = 99996 fits, 25000 * 4 = 100000
    // does not. For a width of 2^30 the product is 2^32, which would pass as 0 if cut to 32 bits.
    const CloseCase cases[] = {
        {"no change", [](PdaPage) {}, "0000000000010240000000040\n", 0},
        {"length 100", [](PdaPage p) { PdaHost::SetPageLong(p, TAG_IMAGE_LENGTH, 100); },
         "0000000000010240004000040\n", 0},
        {"600 over 1 dpi", [](PdaPage p) { PdaHost::SetPageRational(p, TAG_X_RESOLUTION, 600, 1); },
         "0000000000005120000000020\n", 0},
        {"600 over 2 dpi is 300", [](PdaPage p) { PdaHost::SetPageRational(p, TAG_X_RESOLUTION, 600, 2); },
         "0000000000010240000000040\n", 0},
        {"250 dpi stored with divisor 4", [](PdaPage p) { PdaHost::SetPageRational(p, TAG_X_RESOLUTION, 250, 1); },
         "0000000000010240000000040\n", 0},
        {"72 dpi", [](PdaPage p) { PdaHost::SetPageRational(p, TAG_X_RESOLUTION, 72, 1); },
         "0000000000040960000000160\n", 0},
        {"96 dpi", [](PdaPage p) { PdaHost::SetPageRational(p, TAG_X_RESOLUTION, 96, 1); },
         "0000000000030720000000120\n", 0},
        {"1000 dpi", [](PdaPage p) { PdaHost::SetPageRational(p, TAG_X_RESOLUTION, 1000, 1); },
         "0000000000002560000000010\n", 0},
        {"Compression 4", [](PdaPage p) { PdaHost::SetPageLong(p, TAG_COMPRESSION, 4); },
         "2000000000010240000000040\n", 0},
        {"Compression 3", [](PdaPage p) { PdaHost::SetPageLong(p, TAG_COMPRESSION, 3); },
         "1000000000010240000000040\n", 0},
        {"FillOrder 2", [](PdaPage p) { PdaHost::SetPageLong(p, TAG_FILL_ORDER, 2); },
         "0000000000010240000000041\n", 0},
        {"FillOrder 7 is written as 1", [](PdaPage p) { PdaHost::SetPageLong(p, TAG_FILL_ORDER, 7); },
         "0000000000010240000000041\n", 0},
        {"YResolution alone: same bytes", [](PdaPage p) { PdaHost::SetPageRational(p, TAG_Y_RESOLUTION, 600, 1); },
         "0000000000010240000000040\n", 0},
        {"positions", [](PdaPage p) {
             // 12 * 4 = 48 and 34 * 4 = 136, written as 00048 and 00136 ahead of the width.
             PdaHost::SetPageLong(p, TAG_X_POSITION, 12);
             PdaHost::SetPageLong(p, TAG_Y_POSITION, 34);
         }, "0000480013610240000000040\n", 0},
        {"width 24999", [](PdaPage p) { PdaHost::SetPageLong(p, TAG_IMAGE_WIDTH, 24999); },
         "0000000000099996000000040\n", 0},
        // Values that have no form in the record: refused, the record left as open wrote it.
        {"width 25000", [](PdaPage p) { PdaHost::SetPageLong(p, TAG_IMAGE_WIDTH, 25000); },
         "0000000000010240000000040\n", ERR_FIELD_OVERFLOW},
        {"width and length both too large", [](PdaPage p) {
             // Each of the two has its own overflow status when it is alone too large. With both,
             // the status of the width is the one returned.
             PdaHost::SetPageLong(p, TAG_IMAGE_WIDTH, 25000);
             PdaHost::SetPageLong(p, TAG_IMAGE_LENGTH, 25000);
         }, "0000000000010240000000040\n", ERR_FIELD_OVERFLOW},
        {"length 25000", [](PdaPage p) { PdaHost::SetPageLong(p, TAG_IMAGE_LENGTH, 25000); },
         "0000000000010240000000040\n", ERR_LENGTH_OVERFLOW},
        {"width 2^30: the product is not cut to 32 bits",
         [](PdaPage p) { PdaHost::SetPageLong(p, TAG_IMAGE_WIDTH, 1 << 30); }, "0000000000010240000000040\n",
         ERR_FIELD_OVERFLOW},
        {"x position 25000", [](PdaPage p) { PdaHost::SetPageLong(p, TAG_X_POSITION, 25000); },
         "0000000000010240000000040\n", ERR_FIELD_OVERFLOW},
        {"negative y position", [](PdaPage p) { PdaHost::SetPageLong(p, TAG_Y_POSITION, -1); },
         "0000000000010240000000040\n", ERR_INVALID_PARAMETER},
        {"negative width", [](PdaPage p) { PdaHost::SetPageLong(p, TAG_IMAGE_WIDTH, -8); },
         "0000000000010240000000040\n", ERR_INVALID_PARAMETER},
        {"resolution 0", [](PdaPage p) { PdaHost::SetPageRational(p, TAG_X_RESOLUTION, 0, 1); },
         "0000000000010240000000040\n", ERR_INVALID_PARAMETER},
        {"resolution 12", [](PdaPage p) { PdaHost::SetPageRational(p, TAG_X_RESOLUTION, 12, 1); },
         "0000000000010240000000040\n", ERR_INVALID_PARAMETER},
        {"resolution 1201", [](PdaPage p) { PdaHost::SetPageRational(p, TAG_X_RESOLUTION, 1201, 1); },
         "0000000000010240000000040\n", ERR_INVALID_PARAMETER},
        {"denominator 0", [](PdaPage p) { PdaHost::SetPageRational(p, TAG_X_RESOLUTION, 300, 0); },
         "0000000000010240000000040\n", ERR_INVALID_PARAMETER},
        {"Compression 2 is not in the map", [](PdaPage p) { PdaHost::SetPageLong(p, TAG_COMPRESSION, 2); },
         "0000000000010240000000040\n", ERR_INVALID_PARAMETER},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a document, so opening has to succeed on a new name and report
        // 0 pages.
        MemoryStreams::Clear();
        PdaHost::Instance host(Memory(), "new.pda");
        ASSERT_EQ(host.Open(), 0);
        EXPECT_EQ(LumPdaDocPageCount(host.get()), 0);
        PdaPage page = nullptr;
        ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_WRITE), 0);
        // The tags change before any data is written, yet the record shows it only after close,
        // when the header is written again.
        c.change(page);
        ASSERT_EQ(LumPdaPageWrite(page, "abcde", 5), 5);
        // A refused header does not undo the page: the data and end marks are still written, the
        // page counts, and the document closes with 0.
        EXPECT_EQ(LumPdaPageClose(page), c.status);
        EXPECT_EQ(LumPdaError(host.get()), c.status);
        EXPECT_EQ(LumPdaDocPageCount(host.get()), 1) << "a closed written page is the document's page";
        EXPECT_EQ(LumPdaDocClose(host.get()), 0);
        EXPECT_EQ(MemoryStreams::Get("new.pda"), Cat({Text(c.record), Text("0005abcde"), EndMarks()}));
    }
}

// The sizes of the write calls, and the sizes of the chunks they must leave in the document.
struct ChunkCase {
    std::vector<size_t> writes;
    std::vector<size_t> chunks;
};

// Chunks are cut within one write and never joined across writes: 100 and 100 stay two chunks,
// while 2049 becomes 2048 and 1. A write of 0 bytes returns 0 and leaves no chunk, since an empty
// one would show up in the list of sizes.
TEST_F(Writer, EachWriteBecomesChunksOfAtMost2048)
{
    const ChunkCase cases[] = {
        {{5000}, {2048, 2048, 904}},
        {{100, 100}, {100, 100}},
        {{0}, {}},
        {{}, {}},
        {{2048}, {2048}},
        {{2049}, {2048, 1}},
        {{4096, 1, 0, 3}, {2048, 2048, 1, 3}},
    };
    for (const ChunkCase& c : cases) {
        MemoryStreams::Clear();
        PdaHost::Instance host(Memory(), "chunks.pda");
        ASSERT_EQ(host.Open(), 0);
        PdaPage page = nullptr;
        ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_WRITE), 0);
        for (size_t n : c.writes) {
            Bytes data = Payload(n);
            EXPECT_EQ(LumPdaPageWrite(page, data.data(), static_cast<int32_t>(n)), static_cast<int32_t>(n));
        }
        ASSERT_EQ(LumPdaPageClose(page), 0);
        ASSERT_EQ(LumPdaDocClose(host.get()), 0);
        Bytes file = MemoryStreams::Get("chunks.pda");
        // The helper sets this to the offset of the end-of-data mark. The 0 lets the ASSERT below
        // catch a walk that did not get there before the value is used as a size.
        long end = 0;
        // 26 is the length of the header record, so the walk starts at the first chunk length.
        EXPECT_EQ(ChunkSizes(file, 26, &end), c.chunks);
        ASSERT_GT(end, 0);
        EXPECT_EQ(file.size(), static_cast<size_t>(end) + 2) << "0x0B 0x0C close the file";
        EXPECT_EQ(file.back(), kEndOfPage);
    }
}

TEST_F(Writer, ACountAbove65535IsReturnedWhole)
{
    PdaHost::Instance host(Memory(), "big.pda");
    ASSERT_EQ(host.Open(), 0);
    PdaPage page = nullptr;
    ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_WRITE), 0);
    const Bytes data = Payload(70000);
    // A count cut to 16 bits would come back as 70000 - 65536 = 4464.
    EXPECT_EQ(LumPdaPageWrite(page, data.data(), 70000), 70000);
    ASSERT_EQ(LumPdaPageClose(page), 0);
    // The page just written can be read again through the same open document, without closing that
    // first.
    ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ), 0);
    // One byte more than the page holds, so the result has to be the number of bytes delivered and
    // not the number asked for. The unused byte is removed before the comparison.
    Bytes back(70001);
    EXPECT_EQ(LumPdaPageRead(page, back.data(), 70001), 70000);
    back.pop_back();
    EXPECT_EQ(back, data);
    LumPdaPageClose(page);
}

TEST_F(Writer, ResetOfAWrittenPageStartsItsDataAgain)
{
    PdaHost::Instance host(Memory(), "reset.pda");
    ASSERT_EQ(host.Open(), 0);
    PdaPage page = nullptr;
    ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_WRITE), 0);
    ASSERT_EQ(LumPdaPageWrite(page, "first attempt", 13), 13);
    // The page stays open for writing after the reset, so the next write needs no new PageOpen.
    // Its first chunk lands right after the header record.
    EXPECT_EQ(LumPdaPageReset(page), 0);
    ASSERT_EQ(LumPdaPageWrite(page, "again", 5), 5);
    ASSERT_EQ(LumPdaPageClose(page), 0);
    ASSERT_EQ(LumPdaDocClose(host.get()), 0);
    Bytes file = MemoryStreams::Get("reset.pda");
    Bytes expected = Cat({Text("0000000000010240000000040\n"), Text("0005again"), EndMarks()});
    // The first attempt reached byte 43 and the new page ends at byte 37, so the document may be
    // longer than expected. This check also ensures that the comparison below has enough bytes to
    // read.
    ASSERT_GE(file.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin()));
}

// The record's fields, with the Compression and the resolution that the tags must show for them.
struct TagCase {
    PageHeaderFields fields;
    int32_t compression;
    uint32_t resolution;
};

TEST_F(Writer, PageTagsHaveTheirTypesAndValues)
{
    // 2400 and 4800 divide evenly by each divisor used here, so the expected sizes are exact;
    // divisor 12 gives 200 by 400 at 100 dpi.
    const TagCase cases[] = {
        {{0, 0, 0, 2400, 4800, 4, 0}, 1, 300},
        {{1, 0, 0, 2400, 4800, 2, 0}, 3, 600},
        {{2, 0, 0, 2400, 4800, 6, 0}, 4, 200},
        {{2, 0, 0, 2400, 4800, 1, 0}, 4, 1200},
        {{0, 0, 0, 2400, 4800, 12, 0}, 1, 100},
    };
    for (const TagCase& c : cases) {
        // Compression and resolution packed into one number for the trace: 1 at 300 dpi shows as
        // 10300.
        SCOPED_TRACE(c.compression * 10000 + static_cast<int>(c.resolution));
        MemoryStreams::Put("doc", Cat({HeaderRecord(c.fields), EndMarks()}));
        PdaHost::Instance host(Memory(), "doc");
        ASSERT_EQ(host.Open(), 0);
        PdaPage page = nullptr;
        ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, 8), 0) << "mode 8 reads";
        TagList tags = LumPdaPageTags(page);
        // The rows follow the order of the tag list, so the test fixes that order and the field
        // types as well as the values.
        struct Row {
            int32_t number, type;
            int64_t value;
        } const rows[] = {
            {TAG_BITS_PER_SAMPLE, FIELD_LONG, 1},
            {TAG_SAMPLES_PER_PIXEL, FIELD_LONG, 1},
            {TAG_X_POSITION, FIELD_LONG, 0},
            {TAG_Y_POSITION, FIELD_LONG, 0},
            {TAG_IMAGE_WIDTH, FIELD_LONG, 2400 / c.fields.divisor},
            {TAG_IMAGE_LENGTH, FIELD_LONG, 4800 / c.fields.divisor},
            {TAG_COMPRESSION, FIELD_LONG, c.compression},
            {TAG_X_RESOLUTION, FIELD_RATIONAL, c.resolution},
            {TAG_Y_RESOLUTION, FIELD_RATIONAL, c.resolution},
            {TAG_FILL_ORDER, FIELD_SHORT, 1},
        };
        ASSERT_EQ(TagListCount(tags), 10);
        for (int i = 0; i < 10; ++i) {
            Tag tag = TagListItem(tags, i);
            EXPECT_EQ(TagGetNumber(tag), rows[i].number) << i;
            EXPECT_EQ(TagGetType(tag), rows[i].type) << i;
            int32_t value = 0;
            // Also used on the two rational tags, where it has to return the quotient.
            EXPECT_EQ(TagGetLong(tag, &value), 0);
            EXPECT_EQ(value, rows[i].value) << rows[i].number;
            uint32_t flags = 0xFF;
            TagGetFlags(tag, &flags);
            EXPECT_EQ(flags & TAG_FLAG_CHANGED, 0u) << "cleared on a page opened for reading";
        }
        // The quotient alone could not tell 300 / 1 from 600 / 2, so the stored pair is fetched to
        // check the denominator.
        uint32_t pair[2] = {0, 0};
        EXPECT_EQ(TagGetData(TagListFind(tags, TAG_X_RESOLUTION), 0, FIELD_RATIONAL, 1, pair), 0);
        EXPECT_EQ(pair[1], 1u) << "over 1";
        EXPECT_EQ(LumPdaPageClose(page), 0);
    }
}

TEST_F(Writer, APageOpenedForWritingStartsFromTheDefaults)
{
    PdaHost::Instance host(Memory(), "new.pda");
    ASSERT_EQ(host.Open(), 0);
    PdaPage page = nullptr;
    // The modes 1 to 7 open for writing, where mode 8 in the test above reads. Page 1 is opened
    // again in each round on the same document, which from the second round on already has a page.
    for (int32_t mode = 1; mode <= 7; ++mode) {
        ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, mode), 0) << mode;
        PdaHost::Attributes a = PdaHost::GetAttributes(page);
        EXPECT_EQ(a.width, 2560);
        EXPECT_EQ(a.length, 0);
        EXPECT_EQ(a.compression, 1);
        EXPECT_EQ(a.xResolution, 300u);
        EXPECT_EQ(a.yResolution, 300u);
        EXPECT_EQ(a.fillOrder, 1);
        // Starts at 0, so the flag can be found set only if the call delivers it.
        uint32_t flags = 0;
        TagGetFlags(TagListFind(LumPdaPageTags(page), TAG_IMAGE_WIDTH), &flags);
        EXPECT_NE(flags & TAG_FLAG_CHANGED, 0u) << "a written page keeps the flags tags are made with";
        // Looked at before any write or close: opening the page already puts the default record
        // into the stream. This is the record that remains when close refuses a value.
        Bytes file = MemoryStreams::Get("new.pda");
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 26), Text("0000000000010240000000040\n"));
        ASSERT_EQ(LumPdaPageClose(page), 0);
    }
}

} // namespace
