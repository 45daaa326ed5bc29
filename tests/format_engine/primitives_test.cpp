// The record primitives: decimal fields, the cached seek, exact reads and
// writes, data chunks, and the header record's layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "chunks.h"
#include "decimal.h"
#include "faulty_streams.h"
#include "instance.h"
#include "memory_streams.h"
#include "page_header_record.h"
#include "page_tags.h"
#include "pda_bytes.h"
#include "record_io.h"

using namespace PdaBytes;

namespace {

// An instance whose stream is an in-memory document holding the given bytes,
// reached through the counting table, with the engine and the stream at its start.
class Primitives : public ::testing::Test {
protected:
    // The stream is set straight into the instance, without a document open, so no scan has read
    // anything and the call counts start at 0. Faults are planted after Load, and call 1 is then
    // the first one the test makes. A test that loads again must free the instance first, as Load
    // overwrites the pointer.
    void Load(const Bytes& bytes)
    {
        MemoryStreams::Clear();
        MemoryStreams::Put("doc", bytes);
        FaultyStreams::Install(MemoryStreams::Table());
        ASSERT_EQ(LumPdaNew(&instance_), 0);
        LumPdaSetIOFns(instance_, &FaultyStreams::Table());
        instance_->stream = FaultyStreams::Table().Open("doc", 0, 0, nullptr, IO_OPEN_READWRITE);
        ASSERT_GT(instance_->stream, 0);
    }
    void TearDown() override
    {
        // Null when the instance was never made or when a test has freed it in its own loop.
        if (instance_) LumPdaFree(instance_);
    }
    PdaInstanceRecord& I() { return *instance_; }
    PdaInstance instance_ = nullptr;
};

TEST(Decimal, ParseAndFormat)
{
    EXPECT_EQ(PdaParseDecimal("0952", 4), 952);
    EXPECT_EQ(PdaParseDecimal("09 2", 4), ERR_BAD_FORMAT);
    // The literal is split because a hex escape takes every hex digit that follows it, and 9, 5
    // and 2 are such digits.
    EXPECT_EQ(PdaParseDecimal("\xB5" "952", 4), ERR_BAD_FORMAT) << "bytes above 0x7F are no digits";
    // A width of 0 looks at no character, so even "x" gives 0.
    EXPECT_EQ(PdaParseDecimal("x", 0), 0);

    struct Case {
        // A value too wide for its field still stores its low digits, 123456 in 5 becoming 23456,
        // and the status tells of the loss. A negative value stores nothing.
        int32_t value, width;
        const char* stored;
        int32_t status;
    } const cases[] = {
        {123456, 5, "23456", ERR_FIELD_OVERFLOW},
        {7, 2, "07", 0},
        {0, 0, "", 0},
        {1, 0, "", ERR_FIELD_OVERFLOW},
        {-1, 3, "###", ERR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        char text[8];
        // The filler shows which bytes the call touched; the 8 bytes leave room for one past the
        // longest stored text.
        std::memset(text, '#', sizeof text);
        EXPECT_EQ(PdaFormatDecimal(text, c.value, c.width), c.status) << c.value;
        EXPECT_EQ(std::string(text, std::strlen(c.stored)), c.stored) << c.value;
        EXPECT_EQ(text[std::strlen(c.stored)], '#') << "no terminator is written";
    }
}

TEST_F(Primitives, SeeksAreNotedAndMadeOnlyWhereATransferNeedsTheStream)
{
    Load(Text("0123456789"));
    char byte = 0;
    EXPECT_EQ(PdaSeekExactly(I(), 4), 0);
    // Replaces the position noted just before; only the last one counts when the read needs the
    // stream.
    EXPECT_EQ(PdaSeekExactly(I(), 6), 0);
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Seek), 0) << "a seek alone moves only the engine";
    // This one Read fetches "6789" into the window, which is why the step to 8 below costs no
    // call.
    ASSERT_EQ(PdaReadBytes(I(), &byte, 1), 0);
    EXPECT_EQ(byte, '6');
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Seek), 1);
    // Back inside what the window holds: no stream call at all.
    ASSERT_EQ(PdaSeekExactly(I(), 8), 0);
    ASSERT_EQ(PdaReadBytes(I(), &byte, 1), 0);
    EXPECT_EQ(byte, '8');
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Seek), 1);
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Read), 1);
    // The stream stands where the window ends: a write there needs no seek.
    ASSERT_EQ(PdaSeekExactly(I(), 10), 0);
    ASSERT_EQ(PdaWriteBytes(I(), "ab", 2), 0);
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Seek), 1);

    EXPECT_EQ(PdaSeekExactly(I(), -1), ERR_SEEK_FAILED);
    // The refused seek has made the position unknown, and the read must not fall back to the old
    // one.
    EXPECT_EQ(PdaReadBytes(I(), &byte, 1), ERR_SEEK_FAILED) << "no transfer at a position that is not known";
}

TEST_F(Primitives, OneReadFillsTheWindowForEverySmallStep)
{
    // 11 + 304 + 44 bytes and the end-of-data mark, all within one fill of the window.
    Load(Cat({Text("2"), Text("0000000000"), Chunk(Payload(300)), Chunk(Payload(40, 3)), EndOfData()}));
    char byte = 0;
    for (int i = 0; i < 11; ++i) ASSERT_EQ(PdaReadBytes(I(), &byte, 1), 0);
    int32_t carry = 0;
    char payload[512];
    // The buffer has room for more, but a call stops at its chunk's end and does not run into the
    // next chunk.
    EXPECT_EQ(PdaReadChunk(I(), &carry, payload, sizeof payload), 300);
    EXPECT_EQ(PdaReadChunk(I(), &carry, payload, sizeof payload), 40);
    EXPECT_EQ(PdaReadChunk(I(), &carry, payload, sizeof payload), ERR_END_OF_DATA);
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Read), 1);
    EXPECT_EQ(PdaReadBytes(I(), payload, 0), 0);
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Read), 1) << "a count of 0 makes no call";
}

TEST_F(Primitives, OnlyAReadThatDeliversNothingEndsTheDocument)
{
    Load(Text("abcdef"));
    // The first Read delivers just "ab". The second brings "cdef", of which "f" stays in the
    // window, so the later request for 2 bytes makes a third Read that delivers nothing.
    FaultyStreams::ShortCall(IoOp::Read, 1, 2);
    char buffer[8] = {};
    ASSERT_EQ(PdaReadBytes(I(), buffer, 5), 0) << "a short fill is not the end";
    EXPECT_EQ(std::string(buffer, 5), "abcde");
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Read), 2);
    EXPECT_EQ(PdaReadBytes(I(), buffer, 2), ERR_SHORT_READ);
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Read), 3);
    EXPECT_EQ(I().position, -1) << "after a short read the position is not known";
    EXPECT_EQ(PdaStreamLength(I()), 6);
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Seek), 0) << "the end a read has met is the length";
}

TEST_F(Primitives, AFailedFillIsTheReadsOwnFailure)
{
    Load(Text("abcdef"));
    FaultyStreams::FailCall(IoOp::Read, 1, ERR_READ_FAILED);
    char byte = 0;
    EXPECT_EQ(PdaReadBytes(I(), &byte, 1), ERR_READ_FAILED);
    EXPECT_EQ(I().position, -1);
    // Names an absolute position, which is what makes the instance usable again after the failure.
    ASSERT_EQ(PdaSeekExactly(I(), 2), 0);
    ASSERT_EQ(PdaReadBytes(I(), &byte, 1), 0);
    EXPECT_EQ(byte, 'c');
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Seek), 1) << "after a failure the stream is sought again";
}

TEST_F(Primitives, AReadOfAWholeWindowGoesStraightIntoTheCallersBuffer)
{
    const Bytes document = Payload(3 * kPdaBufferSize);
    Load(document);
    // The first 10 bytes fill the window, leaving 65526 in it. The big read takes those and still
    // needs 131072 - 65526 = 65546, more than a whole window, so that part bypasses it.
    Bytes head(10), big(2 * kPdaBufferSize);
    ASSERT_EQ(PdaReadBytes(I(), head.data(), 10), 0);
    ASSERT_EQ(PdaReadBytes(I(), big.data(), static_cast<int32_t>(big.size())), 0);
    EXPECT_TRUE(std::equal(big.begin(), big.end(), document.begin() + 10));
    // The window's rest, then the remainder in one Read past it.
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Read), 2);
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Seek), 0) << "a sequential stream is never read back";
}

TEST_F(Primitives, AWriteIsSeenByTheReadsThatFollowIt)
{
    Load(Text("0123456789"));
    char bytes[4] = {};
    // Fills the window with the whole document. The write below changes bytes 2 and 3, and a
    // window kept as it was would then give "1234".
    ASSERT_EQ(PdaReadBytes(I(), bytes, 4), 0);
    ASSERT_EQ(PdaSeekExactly(I(), 2), 0);
    ASSERT_EQ(PdaWriteBytes(I(), "ab", 2), 0);
    ASSERT_EQ(PdaSeekExactly(I(), 1), 0);
    ASSERT_EQ(PdaReadBytes(I(), bytes, 4), 0);
    EXPECT_EQ(std::string(bytes, 4), "1ab4");
}

TEST_F(Primitives, GatheredBytesGoOutTogetherWhenFlushed)
{
    Load({});
    ASSERT_EQ(PdaGatherBytes(I(), "abc", 3), 0);
    ASSERT_EQ(PdaGatherBytes(I(), "def", 3), 0);
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Write), 0);
    ASSERT_EQ(PdaFlushWrites(I()), 0);
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Write), 1);
    EXPECT_EQ(MemoryStreams::Get("doc"), Text("abcdef"));
    EXPECT_EQ(PdaFlushWrites(I()), 0);
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Write), 1) << "nothing gathered, nothing written";

    // Bytes for another place write out what was gathered first.
    ASSERT_EQ(PdaGatherBytes(I(), "gh", 2), 0);
    ASSERT_EQ(PdaSeekExactly(I(), 0), 0);
    ASSERT_EQ(PdaGatherBytes(I(), "A", 1), 0);
    ASSERT_EQ(PdaFlushWrites(I()), 0);
    EXPECT_EQ(MemoryStreams::Get("doc"), Text("Abcdefgh"));
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Write), 3);

    // A full gather is written as it fills, up to where the stream's next 64 KiB begin.
    const Bytes many = Payload(700 * 100); // more than the buffer holds
    // Starting at 2, the first full gather ends at 65536 and so holds 65534 bytes. It splits the
    // 656th piece, 34 bytes before the boundary and 66 after; the last 4466 bytes wait for the
    // flush.
    ASSERT_EQ(PdaSeekExactly(I(), 2), 0);
    for (size_t done = 0; done < many.size(); done += 100) ASSERT_EQ(PdaGatherBytes(I(), &many[done], 100), 0);
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Write), 4);
    EXPECT_EQ(MemoryStreams::Get("doc").size(), static_cast<size_t>(kPdaBufferSize));
    ASSERT_EQ(PdaFlushWrites(I()), 0);
    EXPECT_EQ(MemoryStreams::Get("doc"), Cat({Text("Ab"), many}));
}

TEST_F(Primitives, AFailedWriteLeavesThePositionUnknownUntilTheNextSeek)
{
    Load(Text("0123456789"));
    FaultyStreams::FailCall(IoOp::Write, 1, ERR_DISK_FULL);
    // Succeeds because gathering makes no stream call; the planted failure shows only at the
    // flush.
    ASSERT_EQ(PdaGatherBytes(I(), "ab", 2), 0);
    EXPECT_EQ(PdaFlushWrites(I()), ERR_DISK_FULL);
    EXPECT_EQ(I().position, -1);
    EXPECT_EQ(PdaWriteBytes(I(), "cd", 2), ERR_SEEK_FAILED);
    // The failed "ab" must be gone by now, not written later; the document checked at the end
    // holds only "cd".
    ASSERT_EQ(PdaSeekExactly(I(), 0), 0);
    ASSERT_EQ(PdaWriteBytes(I(), "cd", 2), 0);
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Seek), 1);
    EXPECT_EQ(MemoryStreams::Get("doc"), Text("cd23456789"));
}

TEST_F(Primitives, TheLengthComesFromTheStreamAndLeavesThePosition)
{
    Load(Payload(100));
    ASSERT_EQ(PdaSeekExactly(I(), 98), 0);
    ASSERT_EQ(PdaGatherBytes(I(), "tail", 4), 0);
    EXPECT_EQ(PdaStreamLength(I()), 102) << "gathered bytes count";
    // One seek to 98 to write out the gathered bytes, one to find the end. Unlike after a read
    // that met the end, the length is not known beforehand.
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Seek), 2);
    EXPECT_EQ(I().position, 102);
}

TEST_F(Primitives, ALongChunkIsDeliveredInPiecesAndOnlyTheFirstReadsALength)
{
    Load(Cat({Chunk(Payload(2500)), EndOfData()}));
    // The caller keeps what is left of the current chunk here. It starts at 0 and is passed back
    // unchanged, since any other value means that no length comes next.
    int32_t carry = 0;
    char buffer[1000];
    // The first call reads 4 length digits and 1000 bytes, position 1004, and leaves 2500 - 1000 =
    // 1500. The next two advance by their payload alone, and the end-of-data mark takes the last
    // byte, 2505.
    struct Step {
        int32_t delivered, carry, position;
    } const steps[] = {{1000, 1500, 1004}, {1000, 500, 2004}, {500, 0, 2504}, {ERR_END_OF_DATA, 0, 2505}};
    for (const Step& step : steps) {
        EXPECT_EQ(PdaReadChunk(I(), &carry, buffer, 1000), step.delivered);
        EXPECT_EQ(carry, step.carry);
        EXPECT_EQ(I().position, step.position);
    }
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Read), 1);
}

TEST_F(Primitives, ChunkLengthsThatAreNotChunks)
{
    // A chunk of 0000 gives 0 and is no end; only the mark gives ERR_END_OF_DATA. A stream that
    // stops inside the length or the payload is a short read, not a bad format.
    struct Case {
        const char* name;
        Bytes bytes;
        int32_t result;
    } const cases[] = {
        {"end-of-data mark", EndOfData(), ERR_END_OF_DATA},
        {"length 12a4", Text("12a4xxxx"), ERR_BAD_FORMAT},
        {"chunk of 0000", Cat({Chunk({}), EndOfData()}), 0},
        {"length cut short", Text("01"), ERR_SHORT_READ},
        {"payload cut short", Text("0005abc"), ERR_SHORT_READ},
    };
    for (const Case& c : cases) {
        Load(c.bytes);
        int32_t carry = 0;
        char buffer[16];
        EXPECT_EQ(PdaReadChunk(I(), &carry, buffer, sizeof buffer), c.result) << c.name;
        LumPdaFree(instance_);
        // Without the null a failed Load or the TearDown would free the same instance twice.
        instance_ = nullptr;
    }
}

TEST_F(Primitives, WriteChunkWritesAtMost2048)
{
    // From 5000 bytes one call takes 2048 and leaves the rest to the caller. The result counts
    // payload only, so the file is 4 bytes longer than it.
    struct Case {
        int32_t count, returned;
        const char* length;
    } const cases[] = {{5000, 2048, "2048"}, {100, 100, "0100"}, {0, 0, "0000"}};
    for (const Case& c : cases) {
        Load({});
        Bytes data = Payload(static_cast<size_t>(c.count));
        EXPECT_EQ(PdaWriteChunk(I(), data.data(), c.count), c.returned);
        // The chunk is only gathered until this point; the store would still be empty.
        ASSERT_EQ(PdaFlushWrites(I()), 0);
        Bytes file = MemoryStreams::Get("doc");
        ASSERT_EQ(file.size(), 4u + static_cast<size_t>(c.returned));
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), c.length);
        EXPECT_TRUE(std::equal(file.begin() + 4, file.end(), data.begin()));
        LumPdaFree(instance_);
        instance_ = nullptr;
    }
    Load({});
    EXPECT_EQ(PdaWriteChunk(I(), "", -1), ERR_INVALID_PARAMETER);
}

// Compares field by field, so a field added to PdaPageHeader goes unchecked until it is added here
// too.
bool SameHeader(const PdaPageHeader& a, const PdaPageHeader& b)
{
    return a.compressionIndex == b.compressionIndex && a.xPosition == b.xPosition && a.yPosition == b.yPosition &&
           a.imageWidth == b.imageWidth && a.imageLength == b.imageLength && a.xResolution == b.xResolution &&
           a.yResolution == b.yResolution && a.fillOrder == b.fillOrder;
}

TEST(PageHeaderRecord, LongerLayoutsReadTheSameAsTheirWrittenForm)
{
    const PdaPageHeader header = {2, 10, 20, 1728, 2200, 200, 200, 2};
    ASSERT_EQ(PdaCheckPageHeader(header), 0);
    // 26 bytes, then longer records padded with digits, and with fields past 59 digits.
    for (int32_t length : {26, 27, 40, 61, 62, 66, 2100, 2112, 5000}) {
        // The filler proves at the end that the formatter wrote every byte of the record, whatever
        // its length.
        std::string record(static_cast<size_t>(length), '?');
        PdaFormatPageHeader(header, record.data(), length);
        EXPECT_EQ(record.back(), '\n') << length;
        // Counts from the second byte, as the first is not part of the run. In a record of 26
        // bytes the newline stops it at 24; longer records stop at the cap of 59 at the latest.
        int32_t digits = 0;
        while (digits < 59 && PdaIsDigit(record[static_cast<size_t>(1 + digits)])) ++digits;
        PdaPageHeader back{};
        ASSERT_EQ(PdaReadPageHeader(record.data(), digits, &back), 0) << length;
        EXPECT_TRUE(SameHeader(back, header)) << length;
        EXPECT_EQ(record.find('?'), std::string::npos) << length;
        EXPECT_EQ(record.find("ZP"), std::string::npos) << length;
    }
}

TEST(PageTags, RawSizeIsBytesPerRowTimesRows)
{
    // A row is rounded up to whole bytes: 17 pixels take 3, times 10 rows is 30. A negative width
    // gives 0, and a product too large for 32 bits stops at INT32_MAX.
    struct Case {
        int32_t width, length, rawSize;
    } const cases[] = {{17, 10, 30}, {2560, 0, 0}, {8, 1, 1}, {-5, 10, 0}, {INT32_MAX, INT32_MAX, INT32_MAX}};
    for (const Case& c : cases) {
        PdaPageHeader header = {0, 0, 0, c.width, c.length, 300, 300, 1};
        EXPECT_EQ(PdaRawSize(header), c.rawSize) << c.width << "x" << c.length;
    }
}

} // namespace
