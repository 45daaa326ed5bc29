// Pages: open refusals, reads across chunks, reset, tag data from the stream,
// and round trips of many payload sizes.
#include "engine_test_support.h"
#include "faulty_streams.h"

using namespace PdaBytes;

namespace {

// Tests that need a stored document put it under "doc"; those that start from nothing open
// "new.pda", which the emptied store does not hold, so that Open creates it.
class Page : public EngineTest {
protected:
    // A document of one page whose data lie in the given chunks.
    static void PutPage(const Bytes& chunks) { MemoryStreams::Put("doc", Cat({HeaderRecord({}), chunks, EndMarks()})); }
};

// One document and the results of reading it with a fixed count. The last result has to be -1,
// because the end-of-data status is checked right after the loop, and the first is used again
// after the reset.
struct ReadSteps {
    const char* name;
    Bytes chunks;
    int32_t buffer;
    std::vector<int32_t> results; // of successive reads; -1 then fails with ERR_END_OF_DATA
};

TEST_F(Page, ReadsDeliverTheChunksAcrossCalls)
{
    // A read that comes back short has met the end, so the next one fails: 1000, 1000, 48, -1.
    // Where the data end exactly with a read, the end is not yet known and one read of 0 comes
    // first: 2048, 0, -1. Empty chunks are passed over and do not end a read early.
    const ReadSteps cases[] = {
        {"2048 read by 1000", Chunk(Payload(2048)), 1000, {1000, 1000, 48, -1}},
        {"2048 read by 2048", Chunk(Payload(2048)), 2048, {2048, 0, -1}},
        {"2048 and 2048 read by 3000", Cat({Chunk(Payload(2048)), Chunk(Payload(2048, 2))}), 3000, {3000, 1096, -1}},
        {"chunks of 0000 in between", Cat({Chunk({}), Chunk(Payload(5)), Chunk({}), Chunk(Payload(5, 3))}), 8,
         {8, 2, -1}},
        {"no data at all", {}, 100, {0, -1}},
        {"9999 in one chunk", Chunk(Payload(9999)), 9999, {9999, 0, -1}},
    };
    for (const ReadSteps& c : cases) {
        SCOPED_TRACE(c.name);
        PutPage(c.chunks);
        PdaHost::Instance host(Memory(), "doc");
        ASSERT_EQ(host.Open(), 0);
        PdaPage page = nullptr;
        ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ), 0);
        Bytes buffer(static_cast<size_t>(c.buffer));
        for (int32_t expected : c.results)
            EXPECT_EQ(LumPdaPageRead(page, buffer.data(), c.buffer), expected);
        // The result -1 is the same for every failure; the status tells the end of the data from a
        // fault.
        EXPECT_EQ(LumPdaError(host.get()), ERR_END_OF_DATA);
        // Reset starts again at the first chunk.
        EXPECT_EQ(LumPdaPageReset(page), 0);
        // The page had already reported its end, so this also shows that a reset clears that
        // state.
        EXPECT_EQ(LumPdaPageRead(page, buffer.data(), c.buffer), c.results[0]);
        EXPECT_EQ(LumPdaPageClose(page), 0);
    }
}

TEST_F(Page, ResetInsideAChunkStartsAtTheFirstChunk)
{
    const Bytes data = Payload(2048);
    PutPage(Chunk(data));
    PdaHost::Instance host(Memory(), "doc");
    ASSERT_EQ(host.Open(), 0);
    PdaPage page = nullptr;
    ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ), 0);
    Bytes part(1000);
    ASSERT_EQ(LumPdaPageRead(page, part.data(), 1000), 1000);
    // 1048 bytes of the chunk are still undelivered here. The reset has to drop that remainder as
    // well as go back; otherwise the next read would take the chunk's length digits for payload.
    LumPdaPageReset(page);
    int32_t status = -1;
    EXPECT_EQ(PdaHost::ReadToEnd(host.get(), page, 4096, &status), data);
    EXPECT_EQ(status, 0);
    LumPdaPageClose(page);
}

TEST_F(Page, OpenRefusesPagesTheDocumentDoesNotHave)
{
    PutPage({});
    PdaHost::Instance host(Memory(), "doc");
    // A marker that is never dereferenced: if a refused open stored anything through the pointer,
    // even null, the last check would see it.
    PdaPage page = reinterpret_cast<PdaPage>(0x1);
    // No document open yet.
    EXPECT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ), ERR_NO_SUCH_PAGE);
    EXPECT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_WRITE), ERR_NO_SUCH_PAGE);
    ASSERT_EQ(host.Open(), 0);
    LumPdaSetIOFns(host.get(), &Memory()); // leaves lastStatus as it is
    // Numbers above 1 meet the page limit and numbers below 1 name no page, in both modes alike.
    const struct {
        int32_t number, mode, status;
    } cases[] = {
        {2, PDA_PAGE_READ, ERR_PAGE_LIMIT}, {2, PDA_PAGE_WRITE, ERR_PAGE_LIMIT},
        {0, PDA_PAGE_READ, ERR_NO_SUCH_PAGE}, {0, PDA_PAGE_WRITE, ERR_NO_SUCH_PAGE},
        {-3, PDA_PAGE_WRITE, ERR_NO_SUCH_PAGE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LumPdaPageOpen(host.get(), &page, c.number, c.mode), c.status) << c.number << "/" << c.mode;
        EXPECT_EQ(LumPdaError(host.get()), 0) << "refused page numbers are not recorded";
    }
    EXPECT_EQ(page, reinterpret_cast<PdaPage>(0x1)) << "the out-argument is left alone";
}

TEST_F(Page, ACreatedDocumentHasNoPageToReadUntilOneIsWritten)
{
    // The store is empty, so this Open creates the document instead of scanning one.
    PdaHost::Instance host(Memory(), "new.pda");
    ASSERT_EQ(host.Open(), 0);
    PdaPage page = nullptr;
    EXPECT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ), ERR_NO_SUCH_PAGE);
    ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_WRITE), 0);
    // Set before the first data, since the header record that carries the length stands ahead of
    // the chunks in the stream.
    PdaHost::SetPageLong(page, TAG_IMAGE_LENGTH, 100);
    ASSERT_EQ(LumPdaPageWrite(page, "data", 4), 4);
    ASSERT_EQ(LumPdaPageClose(page), 0);
    // Counted after the close: the page that was refused for reading above now exists.
    EXPECT_EQ(LumPdaDocPageCount(host.get()), 1);
    // The next open reads the completed document back from its start.
    ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ), 0);
    EXPECT_EQ(PdaHost::PageLong(page, TAG_IMAGE_LENGTH), 100);
    int32_t status = -1;
    EXPECT_EQ(PdaHost::ReadToEnd(host.get(), page, 64, &status), Text("data"));
    LumPdaPageClose(page);
}

TEST_F(Page, TransfersRefuseWhatTheyCannotDo)
{
    PutPage(Chunk(Payload(10)));
    PdaHost::Instance host(Memory(), "doc");
    ASSERT_EQ(host.Open(), 0);
    PdaPage page = nullptr;
    ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ), 0);
    char buffer[16];
    // The mode is checked per transfer, and the refusal leaves the page usable, as the full read
    // of 10 bytes further down shows.
    EXPECT_EQ(LumPdaPageWrite(page, "xx", 2), -1) << "the page was opened for reading";
    EXPECT_EQ(LumPdaError(host.get()), ERR_ACCESS_DENIED);
    EXPECT_EQ(LumPdaPageRead(page, buffer, -1), -1);
    EXPECT_EQ(LumPdaError(host.get()), ERR_INVALID_PARAMETER);
    EXPECT_EQ(LumPdaPageRead(page, buffer, 16), 10) << "the refusals changed nothing";
    EXPECT_EQ(LumPdaPageClose(page), 0);

    ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_WRITE), 0);
    EXPECT_EQ(LumPdaPageWrite(page, "xx", -2), -1);
    EXPECT_EQ(LumPdaError(host.get()), ERR_INVALID_PARAMETER);
    // A write of 0 bytes succeeds but stores no chunk, not even one of length 0000; the comparison
    // at the end would find its digits between header record and end marks.
    EXPECT_EQ(LumPdaPageWrite(page, "xx", 0), 0);
    EXPECT_EQ(LumPdaPageClose(page), 0);
    // The document held 26 + 4 + 10 + 2 = 42 bytes before it was rewritten. Only the first 28 are
    // compared, a header record and end marks with no data between; the test makes no claim about
    // the bytes behind them.
    Bytes after = MemoryStreams::Get("doc");
    EXPECT_EQ(Bytes(after.begin(), after.begin() + 28), Cat({HeaderRecord({}), EndMarks()}));
}

TEST_F(Page, TagDataFromTheStream)
{
    Bytes file = Cat({HeaderRecord({}), Chunk(Payload(100)), EndMarks()});
    const Bytes blob = Text("0123456789abcdef");
    file.insert(file.end(), blob.begin(), blob.end()); // tag data beyond the page
    MemoryStreams::Put("doc", file);
    PdaHost::Instance host(Memory(), "doc");
    ASSERT_EQ(host.Open(), 0);
    PdaPage page = nullptr;
    ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ), 0);
    // Stops inside the chunk, so that the tag reads below move the stream away while 70 bytes are
    // still to come.
    Bytes first(30);
    ASSERT_EQ(LumPdaPageRead(page, first.data(), 30), 30);

    Tag inStream = TagCreate(40000, FIELD_LONG, 0);
    // The tag's value is the place of its data in the stream, here 26 + 104 + 2 = 132, the first
    // byte behind the end marks.
    TagSetLong(inStream, static_cast<int32_t>(file.size() - blob.size()));
    TagSetFlags(inStream, TAG_FLAG_IN_STREAM);
    char got[8];
    // The offset counts from the tag's place: 132 + 8 = 140, where "89abcdef" begins.
    EXPECT_EQ(LumPdaPageGetData(page, inStream, 8, 0, 8, got), 0);
    EXPECT_EQ(std::string(got, 8), "89abcdef");
    // From offset 12 only 4 of the blob's 16 bytes remain, fewer than the 8 asked for.
    EXPECT_EQ(LumPdaPageGetData(page, inStream, 12, 0, 8, got), ERR_SHORT_READ);
    EXPECT_EQ(LumPdaError(host.get()), ERR_SHORT_READ);
    // 132 + INT32_MAX does not fit into 32 bits, so the sum must be refused, not wrapped to a
    // negative position.
    EXPECT_EQ(LumPdaPageGetData(page, inStream, INT32_MAX, 0, 1, got), ERR_SEEK_FAILED) << "past the 32-bit range";
    EXPECT_EQ(LumPdaPageGetData(page, inStream, 0, 0, -1, got), ERR_INVALID_PARAMETER);

    // The page reads on where it stopped.
    Bytes rest(100);
    EXPECT_EQ(LumPdaPageRead(page, rest.data(), 100), 70);
    EXPECT_TRUE(std::equal(rest.begin(), rest.begin() + 70, Payload(100).begin() + 30));

    // A tag without the flag is the tag library's: its result, lastStatus untouched.
    LumPdaSetIOFns(host.get(), &Memory());
    Tag plain = TagCreate(40001, FIELD_LONG, 0);
    TagSetLong(plain, 77);
    TagSetFlags(plain, 0);
    int32_t value = 0;
    // The failures above are still recorded, so the status is compared with its value before the
    // calls and not with 0.
    const int32_t before = LumPdaError(host.get());
    EXPECT_EQ(LumPdaPageGetData(page, plain, 0, FIELD_LONG, 1, &value), 0);
    EXPECT_EQ(value, 77);
    // The tag library's refusal is handed back as the result but not recorded in the instance.
    EXPECT_EQ(LumPdaPageGetData(page, plain, 0, FIELD_ASCII, 1, &value), RU_ERR_BAD_TYPE);
    EXPECT_EQ(LumPdaError(host.get()), before);
    TagFree(inStream);
    TagFree(plain);
    LumPdaPageClose(page);
}

TEST_F(Page, EndMarksFollowTheLastChunkEvenAfterTagDataMovedTheStream)
{
    PdaHost::Instance host(Memory(), "new.pda");
    ASSERT_EQ(host.Open(), 0);
    PdaPage page = nullptr;
    ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_WRITE), 0);
    ASSERT_EQ(LumPdaPageWrite(page, "abc", 3), 3);
    Tag inStream = TagCreate(40000, FIELD_LONG, 0);
    // Place 0 is the start of the header record, so the read below leaves the stream at byte 4,
    // far from the end of the chunk at 26 + 4 + 3 = 33.
    TagSetLong(inStream, 0);
    TagSetFlags(inStream, TAG_FLAG_IN_STREAM);
    char got[4];
    ASSERT_EQ(LumPdaPageGetData(page, inStream, 0, 0, 4, got), 0);
    TagFree(inStream);
    ASSERT_EQ(LumPdaPageClose(page), 0);
    ASSERT_EQ(LumPdaDocClose(host.get()), 0);
    // End marks written where the tag read stopped would have overwritten digits of the header
    // record.
    EXPECT_EQ(MemoryStreams::Get("new.pda"), Cat({HeaderRecord({}), Chunk(Text("abc")), EndMarks()}));
}

TEST_F(Page, TransfersThatContinueWhereTheStreamStandsMakeNoSeek)
{
    PutPage(Cat({Chunk(Payload(100)), Chunk(Payload(100, 2))}));
    FaultyStreams::Install(Memory());
    PdaHost::Instance host(FaultyStreams::Table(), "doc");
    ASSERT_EQ(host.Open(), 0);
    PdaPage page = nullptr;
    ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ), 0);
    // Taken after the open, whose own seeks do not matter here. The first read then crosses from
    // one chunk into the next, 100 + 50 bytes, and the second gets the 50 left.
    const int seeks = FaultyStreams::Calls(IoOp::Seek);
    char buffer[150];
    ASSERT_EQ(LumPdaPageRead(page, buffer, 150), 150);
    ASSERT_EQ(LumPdaPageRead(page, buffer, 150), 50);
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Seek), seeks) << "the scan left the stream at the data";
    LumPdaPageClose(page);

    ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_WRITE), 0);
    // Counted afresh, because opening the page for writing may itself seek.
    const int afterOpen = FaultyStreams::Calls(IoOp::Seek);
    ASSERT_EQ(LumPdaPageWrite(page, buffer, 10), 10);
    ASSERT_EQ(LumPdaPageWrite(page, buffer, 10), 10);
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Seek), afterOpen);
    // The reading part made no Write, so the total belongs to this page alone. It is taken before
    // the close, which adds the end marks. A chunk's length and payload go out together, or there
    // would be more than 3.
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Write), 3) << "the header record, then one Write per page write";
    LumPdaPageClose(page);
}

struct RoundTrip {
    size_t size;
    int32_t compression;
    uint32_t resolution;
    int32_t readBuffer;
};

TEST_F(Page, RoundTripsKeepEveryByteAndAttribute)
{
    // The sizes lie on both sides of the 2048-byte chunk, and the read buffers range from 7 bytes,
    // many reads per chunk, to 65536, many chunks per read. 300000 bytes make 146 full chunks and
    // one of 992.
    const RoundTrip cases[] = {
        {0, 1, 300, 100},     {1, 3, 200, 100},     {2047, 4, 600, 2048}, {2048, 1, 300, 2048},
        {2049, 3, 300, 1000}, {5000, 4, 1200, 512}, {300000, 4, 200, 65536}, {300000, 3, 100, 7},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, read by " + std::to_string(c.readBuffer));
        // All rows use the name "trip.pda"; a document left from the row before would be opened
        // instead of created.
        MemoryStreams::Clear();
        const Bytes data = Payload(c.size, static_cast<uint32_t>(c.size));
        PdaHost::Attributes written;
        written.width = 1728;
        written.length = 1100;
        written.xPosition = 5;
        written.yPosition = 7;
        written.compression = c.compression;
        written.fillOrder = 2;
        written.xResolution = written.yResolution = c.resolution;
        // Splits the data off the chunk boundary: 5000 bytes begin with a write of 1667. The
        // second entry is the full size, so the two together cover the data in every row.
        ASSERT_EQ(PdaHost::WriteDocument(Memory(), "trip.pda", written, data, {c.size / 3 + 1, c.size}), 0);

        // A second instance, so that the attributes come from the stored header record and not
        // from what the writer still holds.
        PdaHost::Instance reader(Memory(), "trip.pda");
        ASSERT_EQ(reader.Open(), 0);
        PdaPage page = nullptr;
        ASSERT_EQ(LumPdaPageOpen(reader.get(), &page, 1, PDA_PAGE_READ), 0);
        PdaHost::Attributes read = PdaHost::GetAttributes(page);
        EXPECT_EQ(read.width, 1728);
        EXPECT_EQ(read.length, 1100);
        EXPECT_EQ(read.xPosition, 5);
        EXPECT_EQ(read.yPosition, 7);
        EXPECT_EQ(read.compression, c.compression);
        EXPECT_EQ(read.fillOrder, 2);
        EXPECT_EQ(read.xResolution, c.resolution);
        EXPECT_EQ(read.yResolution, c.resolution);
        int32_t status = -1;
        EXPECT_EQ(PdaHost::ReadToEnd(reader.get(), page, c.readBuffer, &status), data);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(LumPdaPageClose(page), 0);
    }
}

} // namespace
