// Every failure of the stream reaches the host as a status, with nothing
// leaked and nothing left open: a sweep over each call of each operation.
#include "engine_test_support.h"
#include "faulty_streams.h"

using namespace PdaBytes;

namespace {

class Faults : public EngineTest {};

const Bytes kData = Payload(5000);

// Writes a page and reads it back through the faulty table: the first failure, or 0.
int32_t WriteAndReadBack()
{
    PdaHost::Attributes attributes;
    attributes.width = 800;
    attributes.length = 600;
    attributes.compression = 4;
    int32_t status = PdaHost::WriteDocument(FaultyStreams::Table(), "doc", attributes, kData, {3000, 2000});
    if (status != 0) return status;
    PdaHost::Instance host(FaultyStreams::Table(), "doc");
    status = host.Open();
    if (status != 0) return status;
    PdaPage page = nullptr;
    status = LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ);
    if (status != 0) return status;
    Bytes back = PdaHost::ReadToEnd(host.get(), page, 1500, &status);
    int32_t closed = LumPdaPageClose(page);
    if (status == 0) status = closed;
    if (status == 0 && back != kData) return 1; // data lost silently: never acceptable
    int32_t docClosed = LumPdaDocClose(host.get());
    return status != 0 ? status : docClosed;
}

int CallsWithoutFaults(IoOp op)
{
    MemoryStreams::Clear();
    FaultyStreams::Install(MemoryStreams::Table());
    EXPECT_EQ(WriteAndReadBack(), 0);
    return FaultyStreams::Calls(op);
}

// What the host may see for an injected status: the status itself, or the
// status the engine defines for the step (a seek that lands elsewhere, a
// document that ends early once a write was lost, a file not made, an
// existing file that could not be opened and is not created over).
bool Reaches(int32_t seen, int32_t injected)
{
    return seen == injected || seen == ERR_SEEK_FAILED || seen == ERR_SHORT_READ || seen == ERR_BAD_FORMAT ||
           seen == ERR_FILE_NOT_FOUND || seen == ERR_CREATE_FAILED;
}

// A fault the engine absorbs is no failure: the Open that precedes a creation
// fails anyway, and the seeks that end the scan are checked by the next read.
// What must never happen is a silent loss (WriteAndReadBack gives 1).
void ExpectReported(int32_t seen, int32_t injected)
{
    EXPECT_NE(seen, 1) << "data lost without a status";
    if (seen != 0) {
        EXPECT_LT(seen, 0);
        EXPECT_TRUE(Reaches(seen, injected)) << seen;
    }
}

TEST_F(Faults, EveryFailingCallOfEveryOperationIsReported)
{
    const struct {
        IoOp op;
        int32_t status;
    } sweeps[] = {
        {IoOp::Open, ERR_LOCK_VIOLATION}, {IoOp::Create, ERR_CREATE_FAILED}, {IoOp::Read, ERR_READ_FAILED},
        {IoOp::Write, ERR_DISK_FULL},     {IoOp::Seek, ERR_INVALID_HANDLE},  {IoOp::Close, ERR_CLOSE_FAILED},
    };
    for (const auto& sweep : sweeps) {
        const int calls = CallsWithoutFaults(sweep.op);
        ASSERT_GT(calls, 0);
        for (int nth = 1; nth <= calls; ++nth) {
            SCOPED_TRACE("call " + std::to_string(nth) + " of operation " + std::to_string(static_cast<int>(sweep.op)));
            MemoryStreams::Clear();
            FaultyStreams::Install(MemoryStreams::Table());
            FaultyStreams::FailCall(sweep.op, nth, sweep.status);
            int32_t seen = WriteAndReadBack();
            ASSERT_TRUE(FaultyStreams::Fired());
            ExpectReported(seen, sweep.status);
            // Writes and reads are never absorbed.
            if (sweep.op == IoOp::Write || sweep.op == IoOp::Read) {
                EXPECT_LT(seen, 0);
            }
            EXPECT_EQ(MemoryStreams::OpenCount(), 0);
        }
    }
}

TEST_F(Faults, ShortReadsAndWritesAreReported)
{
    for (IoOp op : {IoOp::Read, IoOp::Write}) {
        const int calls = CallsWithoutFaults(op);
        for (int nth = 1; nth <= calls; ++nth) {
            SCOPED_TRACE("short call " + std::to_string(nth));
            MemoryStreams::Clear();
            FaultyStreams::Install(MemoryStreams::Table());
            FaultyStreams::ShortCall(op, nth, 0);
            int32_t seen = WriteAndReadBack();
            EXPECT_LT(seen, 0);
            ExpectReported(seen, op == IoOp::Read ? ERR_SHORT_READ : ERR_DISK_FULL);
            EXPECT_EQ(MemoryStreams::OpenCount(), 0);
        }
    }
}

TEST_F(Faults, AFailedReadLeavesThePageWhereItWas)
{
    // More chunks than the read window holds, so that a later read fills it again.
    const Bytes data = Payload(40 * 2048, 9);
    Bytes chunks;
    for (size_t at = 0; at < data.size(); at += 2048)
        chunks = Cat({chunks, Chunk(Bytes(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at) + 2048))});
    MemoryStreams::Put("doc", Cat({HeaderRecord({}), chunks, EndMarks()}));
    FaultyStreams::Install(MemoryStreams::Table());
    PdaHost::Instance host(FaultyStreams::Table(), "doc");
    ASSERT_EQ(host.Open(), 0);
    PdaPage page = nullptr;
    ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ), 0);
    Bytes first(1000);
    ASSERT_EQ(LumPdaPageRead(page, first.data(), 1000), 1000); // inside the first chunk
    // The next read takes the rest of the window and fails on the Read that would fill it again.
    FaultyStreams::FailCall(IoOp::Read, FaultyStreams::Calls(IoOp::Read) + 1, ERR_READ_FAILED);
    Bytes lost(70000);
    EXPECT_EQ(LumPdaPageRead(page, lost.data(), 70000), -1);
    ASSERT_TRUE(FaultyStreams::Fired());
    EXPECT_EQ(LumPdaError(host.get()), ERR_READ_FAILED);
    int32_t status = -1;
    Bytes rest = PdaHost::ReadToEnd(host.get(), page, 4096, &status);
    EXPECT_EQ(status, 0);
    first.insert(first.end(), rest.begin(), rest.end());
    EXPECT_EQ(first, data);
    LumPdaPageClose(page);
}

} // namespace
