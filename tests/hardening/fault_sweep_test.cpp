// Fault-injection sweep over a whole write-then-read round trip: the Nth call
// of each stream operation fails (or moves fewer bytes than asked), for every
// N that the round trip reaches. Whatever fails, the host is told with a
// status, is never told of success over damaged data, no stream is left open,
// and a document that was completely written is never changed by reading it.
#include <gtest/gtest.h>

#include <functional>

#include "faulty_streams.h"
#include "memory_streams.h"
#include "round_trip.h"
#include "stream_backends.h"

namespace {

struct Fault {
    std::string description;
    std::function<void()> arm;
};

const char* OpName(IoOp op)
{
    static const char* const kNames[kIoOpCount] = {"Create", "Delete", "Open", "Close", "Write", "Read", "Seek"};
    return kNames[static_cast<int>(op)];
}

// Every fault of the sweep, numbered by the calls a clean round trip makes.
std::vector<Fault> SweepFaults(const int (&calls)[kIoOpCount])
{
    struct Failure {
        IoOp op;
        int32_t status;
    };
    static const Failure kFailures[] = {
        {IoOp::Create, ERR_CREATE_FAILED}, {IoOp::Delete, ERR_DELETE_FAILED}, {IoOp::Open, ERR_OPEN_FAILED},
        {IoOp::Close, ERR_CLOSE_FAILED},   {IoOp::Write, ERR_DISK_FULL},        {IoOp::Read, ERR_READ_FAILED},
        {IoOp::Seek, ERR_SEEK_FAILED},
    };
    struct ShortTransfer {
        IoOp op;
        uint32_t bytes;
    };
    static const ShortTransfer kShortTransfers[] = {{IoOp::Read, 0}, {IoOp::Read, 1}, {IoOp::Write, 0}, {IoOp::Write, 1}};

    std::vector<Fault> faults;
    for (const Failure& f : kFailures)
        for (int n = 1; n <= calls[static_cast<int>(f.op)]; ++n)
            faults.push_back({std::string(OpName(f.op)) + " #" + std::to_string(n) + " fails",
                              [f, n] { FaultyStreams::FailCall(f.op, n, f.status); }});
    for (const ShortTransfer& s : kShortTransfers)
        for (int n = 1; n <= calls[static_cast<int>(s.op)]; ++n)
            faults.push_back({std::string(OpName(s.op)) + " #" + std::to_string(n) + " moves at most " +
                                  std::to_string(s.bytes) + " bytes",
                              [s, n] { FaultyStreams::ShortCall(s.op, n, s.bytes); }});
    return faults;
}

void ExpectKnownStatus(const HostView& view)
{
    if (view.Succeeded()) return;
    EXPECT_NE(LumStatusName(view.firstFailure), nullptr)
        << view.failedStep << " reported the unknown status " << view.firstFailure;
}

class FaultSweep : public ::testing::TestWithParam<BackendKind> {
protected:
    void SetUp() override { backend_ = MakeBackend(GetParam()); }

    void ExpectIntact(const HostView& read, const PageSpec& page, const std::string& fault)
    {
        EXPECT_EQ(read.attributes, StoredForm(page.attributes))
            << fault << ": the host was told of success, but the page reads back as " << Describe(read.attributes);
        EXPECT_EQ(read.data, page.data) << fault << ": the host was told of success, but the data differ";
    }

    // One round trip under one fault.
    void RunUnder(const Fault& fault, const PageSpec& page)
    {
        backend_->Reset();
        FaultyStreams::Install(backend_->Table());
        fault.arm();
        const std::string name = backend_->DocumentName();
        HostView written = WritePage(FaultyStreams::Table(), name, page);
        ExpectKnownStatus(written);
        EXPECT_EQ(backend_->OpenStreams(), 0) << fault.description << " while writing left a stream open";
        if (FaultyStreams::Fired()) {
            // The fault hit the writing: if the host was told of success, the
            // document must really hold the page.
            FaultyStreams::Disarm();
            if (written.Succeeded()) ExpectIntact(ReadPage(FaultyStreams::Table(), name, page.readSize), page, fault.description);
            return;
        }
        ASSERT_TRUE(written.Succeeded()) << "a clean write failed at " << written.failedStep;
        const Bytes before = backend_->DocumentBytes();
        HostView read = ReadPage(FaultyStreams::Table(), name, page.readSize);
        EXPECT_TRUE(FaultyStreams::Fired()) << fault.description << " was never reached";
        ExpectKnownStatus(read);
        EXPECT_EQ(backend_->OpenStreams(), 0) << fault.description << " while reading left a stream open";
        EXPECT_EQ(backend_->DocumentBytes(), before) << fault.description << " while reading changed the document";
        if (read.Succeeded()) ExpectIntact(read, page, fault.description);
    }

    void SweepRoundTrip(const PageSpec& page);

    std::unique_ptr<StreamBackend> backend_;
};

// Every call of a clean round trip of the page fails in turn.
void FaultSweep::SweepRoundTrip(const PageSpec& page)
{
    backend_->Reset();
    FaultyStreams::Install(backend_->Table());
    const std::string name = backend_->DocumentName();
    ASSERT_TRUE(WritePage(FaultyStreams::Table(), name, page).Succeeded());
    HostView clean = ReadPage(FaultyStreams::Table(), name, page.readSize);
    ASSERT_TRUE(clean.Succeeded()) << clean.failedStep << ": " << clean.firstFailure;
    ExpectIntact(clean, page, "no fault");

    int calls[kIoOpCount];
    for (int op = 0; op < kIoOpCount; ++op) {
        calls[op] = FaultyStreams::Calls(static_cast<IoOp>(op));
        RecordProperty(std::string(OpName(static_cast<IoOp>(op))) + "_calls", calls[op]);
    }
    for (IoOp op : {IoOp::Create, IoOp::Open, IoOp::Close, IoOp::Write, IoOp::Read, IoOp::Seek})
        EXPECT_GT(calls[static_cast<int>(op)], 0) << "the round trip makes no " << OpName(op) << " call";

    const std::vector<Fault> faults = SweepFaults(calls);
    RecordProperty("faults", static_cast<int>(faults.size()));
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.description);
        RunUnder(fault, page);
        if (HasFatalFailure()) return;
    }
}

TEST_P(FaultSweep, EveryStreamCallOfARoundTripFailsInTurn) { SweepRoundTrip(TypicalPage()); }

// A page longer than two read windows, written and read whole in one call:
// the read goes straight into the host's buffer.
TEST_P(FaultSweep, EveryStreamCallOfALongPageReadWholeFailsInTurn)
{
    PageSpec page = TypicalPage();
    page.data.resize(200000);
    for (size_t i = 0; i < page.data.size(); ++i) page.data[i] = static_cast<uint8_t>(i * 13 + i / 509);
    page.writeSize = static_cast<int32_t>(page.data.size());
    page.readSize = 1 << 20;
    SweepRoundTrip(page);
}

INSTANTIATE_TEST_SUITE_P(Streams, FaultSweep, ::testing::ValuesIn(AvailableBackends()),
                         [](const auto& param) { return std::string(BackendName(param.param)); });

} // namespace
