// Long page reads: a request of a whole read window or more goes straight
// into the host's buffer, its chunk lengths taken out in place, and reads
// exactly what the window-by-window reader read.
#include "engine_test_support.h"
#include <functional>
#include <memory>

#include "faulty_streams.h"

using namespace PdaBytes;

namespace {

// The host is a member because the page that OpenPage returns belongs to it and has to stay usable
// in the test body.
class StraightReads : public EngineTest {
protected:
    // Opens "doc" through the counting table and its page for reading.
    PdaPage OpenPage(const Bytes& file)
    {
        MemoryStreams::Put("doc", file);
        // Calls reach the memory streams through this table, which counts them and can make a
        // chosen one fail or fall short. Tests name a call by its number, and Read 1 is the one
        // made while the document is opened.
        FaultyStreams::Install(MemoryStreams::Table());
        host_ = std::make_unique<PdaHost::Instance>(FaultyStreams::Table(), "doc");
        EXPECT_EQ(host_->Open(), 0);
        PdaPage page = nullptr;
        EXPECT_EQ(LumPdaPageOpen(host_->get(), &page, 1, PDA_PAGE_READ), 0);
        return page;
    }
    void TearDown() override
    {
        // Members are destroyed after TearDown has run, so without this line the instance would
        // outlive the base fixture's teardown. It also covers a test that an ASSERT ended early.
        host_.reset();
        EngineTest::TearDown();
    }
    PdaInstance Host() { return host_->get(); }
    std::unique_ptr<PdaHost::Instance> host_;
};

// One type digit, 24 header digits and the line feed.
constexpr size_t kHeaderSize = 26;
constexpr size_t kWindow = 64 * 1024;

// Chunks of these sizes cut from the data, in turn.
Bytes ChunksOfSizes(const Bytes& data, const std::vector<size_t>& sizes)
{
    // The sizes must not be empty and must hold at least one that is not 0, or the loop below
    // could not finish.
    Bytes chunks;
    for (size_t at = 0, i = 0; at < data.size(); ++i) {
        // The last chunk is cut to what is left. For 0, 9999, 1, 700 a round takes 10700 bytes, so
        // 300000 bytes give 28 rounds, then an empty chunk and one of 400. A size of 0 adds a
        // chunk but does not move on in the data.
        const size_t size = std::min(sizes[i % sizes.size()], data.size() - at);
        chunks = Cat({chunks, Chunk(Bytes(data.begin() + long(at), data.begin() + long(at + size)))});
        at += size;
    }
    return chunks;
}

TEST_F(StraightReads, DeliverTheDataOfEveryChunkLayout)
{
    const Bytes data = Payload(300000, 5);
    struct Case {
        const char* name;
        std::vector<size_t> chunkSizes;
        // The requests lie on both sides of the 65536-byte window: 65535 just misses the straight
        // path, 98304 is a window and a half, and 1 << 20 exceeds the 300000 bytes of data.
        int32_t request; // bytes asked for by each call
    } const cases[] = {
        {"the writer's chunks, the whole page in one call", {2048}, 300000},
        {"the writer's chunks, a buffer larger than the page", {2048}, 1 << 20},
        {"chunks of 0, 9999, 1 and 700 bytes", {0, 9999, 1, 700}, 1 << 20},
        {"calls of a window and a half", {2048}, 3 * 32 * 1024},
        {"calls of one byte less than a window", {1000}, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = Cat({HeaderRecord({}), ChunksOfSizes(data, c.chunkSizes), EndMarks()});
        PdaPage page = OpenPage(file);
        int32_t status = -1;
        EXPECT_EQ(PdaHost::ReadToEnd(Host(), page, c.request, &status), data);
        EXPECT_EQ(status, 0);
        // Taken once the end has been reached, to show that a further call gets its answer without
        // touching the stream.
        const int reads = FaultyStreams::Calls(IoOp::Read);
        Bytes buffer(16);
        EXPECT_EQ(LumPdaPageRead(page, buffer.data(), 16), -1) << "the end of the data stays the end";
        EXPECT_EQ(LumPdaError(Host()), ERR_END_OF_DATA);
        EXPECT_EQ(FaultyStreams::Calls(IoOp::Read), reads);
        EXPECT_EQ(FaultyStreams::Calls(IoOp::Seek), 0) << "the document is read front to back";
        EXPECT_EQ(LumPdaPageClose(page), 0);
        // Assigning a new host in OpenPage would build it before the old one is destroyed, so the
        // old one is dropped here first.
        host_.reset();
        EXPECT_EQ(MemoryStreams::Get("doc"), file) << "reading writes nothing";
    }
}

TEST_F(StraightReads, AWholePageCostsAReadPerTwoWindows)
{
    const Bytes data = Payload(1 << 20, 3);
    PdaPage page = OpenPage(Cat({HeaderRecord({}), Chunks(data, 2048), EndMarks()}));
    // Exactly the size of the data, so the first call is full before it has to report the end, and
    // the end mark is left for the next call.
    Bytes buffer(data.size());
    ASSERT_EQ(LumPdaPageRead(page, buffer.data(), static_cast<int32_t>(buffer.size())), static_cast<int32_t>(data.size()));
    EXPECT_EQ(buffer, data);
    // The scan's window, 8 straight reads of up to two windows until less
    // than a window of room is left, and one window for the rest (where the
    // read made through 64 KiB windows took 17).
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Read), 1 + 8 + 1);
    EXPECT_EQ(LumPdaPageRead(page, buffer.data(), static_cast<int32_t>(buffer.size())), 0) << "the end mark, from the window";
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Read), 10);
    LumPdaPageClose(page);
}

TEST_F(StraightReads, AReadThatStopsInsideALengthFieldGoesOnFromIt)
{
    // The scan's window ends where a chunk length begins: 31 chunks of 2048
    // and one of 1894 after the 26-byte header record fill it exactly.
    const Bytes data = Payload(200000, 8);
    Bytes chunks = Cat({Chunks(Bytes(data.begin(), data.begin() + 31 * 2048), 2048),
                        Chunk(Bytes(data.begin() + 31 * 2048, data.begin() + 31 * 2048 + 1894))});
    // 31 * 2052 + 1898 + 26 = 65536. If this did not hold, the short deliveries below would not
    // fall on a length field.
    ASSERT_EQ(kHeaderSize + chunks.size(), kWindow);
    const Bytes file = Cat({HeaderRecord({}), chunks, Chunks(Bytes(data.begin() + 31 * 2048 + 1894, data.end()), 2048),
                            EndMarks()});
    // A length has four digits, so 1 and 3 stop inside it, 4 stops right after it and 5 brings one
    // byte of data along.
    for (uint32_t delivered : {1u, 3u, 4u, 5u}) {
        SCOPED_TRACE("the first straight Read delivers " + std::to_string(delivered) + " bytes");
        PdaPage page = OpenPage(file);
        // Read 1 filled the window during opening, so Read 2 is the first straight one. A short
        // but non-empty delivery is no error: the reader has to keep the partial length and ask
        // for more.
        FaultyStreams::ShortCall(IoOp::Read, 2, delivered);
        int32_t status = -1;
        EXPECT_EQ(PdaHost::ReadToEnd(Host(), page, 1 << 20, &status), data);
        // Without this check the test would also pass if the short call had never happened.
        EXPECT_TRUE(FaultyStreams::Fired());
        EXPECT_EQ(status, 0);
        LumPdaPageClose(page);
        host_.reset();
    }
}

TEST_F(StraightReads, FailuresLeaveThePageWhereItWas)
{
    const Bytes data = Payload(400000, 2);
    const Bytes file = Cat({HeaderRecord({}), Chunks(data, 2048), EndMarks()});
    struct Case {
        const char* name;
        // Kept as a function because the fault has to be set after OpenPage has installed the
        // table and after the first 100 bytes have been read.
        std::function<void()> arm;
        int32_t status;
    } const cases[] = {
        {"the second straight Read fails", [] { FaultyStreams::FailCall(IoOp::Read, 3, ERR_READ_FAILED); },
         ERR_READ_FAILED},
        {"the stream ends early", [] { FaultyStreams::ShortCall(IoOp::Read, 3, 0); }, ERR_SHORT_READ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdaPage page = OpenPage(file);
        Bytes first(100);
        ASSERT_EQ(LumPdaPageRead(page, first.data(), 100), 100);
        c.arm();
        // By the time Read 3 goes wrong, the rest of the window and one straight read have already
        // been taken in. The page must give up that progress and go back to data offset 100.
        Bytes lost(1 << 20);
        EXPECT_EQ(LumPdaPageRead(page, lost.data(), 1 << 20), -1);
        EXPECT_TRUE(FaultyStreams::Fired());
        EXPECT_EQ(LumPdaError(Host()), c.status);
        int32_t status = -1;
        const Bytes rest = PdaHost::ReadToEnd(Host(), page, 1 << 20, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Cat({first, rest}), data) << "read again from where the failed call began";
        LumPdaPageClose(page);
        host_.reset();
    }
}

TEST_F(StraightReads, ALengthThatIsNoNumberFailsTheRead)
{
    const Bytes data = Payload(200000, 4);
    // The bad length follows 200000 good bytes, and the request is larger than that, so a single
    // call meets it. The call fails as a whole and does not return the good bytes as a count.
    PdaPage page = OpenPage(Cat({HeaderRecord({}), Chunks(data, 2048), Text("20x8"), EndMarks()}));
    Bytes buffer(1 << 20);
    EXPECT_EQ(LumPdaPageRead(page, buffer.data(), 1 << 20), -1);
    EXPECT_EQ(LumPdaError(Host()), ERR_BAD_FORMAT);
    LumPdaPageClose(page);
}

} // namespace
