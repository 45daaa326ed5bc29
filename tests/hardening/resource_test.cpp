// Resources: whatever an instance or a stream takes is given back when it is
// freed or closed, in any number; handles stay distinct and positive, and a
// closed handle is refused instead of reaching another stream.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <set>

#include "lumpda.h"
#include "pda_host.h"
#include "module_references.h"
#include "stream_backends.h"
#include "served_files.h"
#include "temp_dir.h"

namespace {

constexpr int kManyInstances = 100000;

// Each round makes one instance by either call and frees both, so anything kept per instance adds
// up over the loop. The host's list is shared by all the New2 instances and must outlive them; it
// is still usable after the last one is freed, and the host frees it itself.
TEST(Resources, ManyInstancesCreatedAndFreed)
{
    const int descriptors = OpenDescriptorCount();
    TagList hostTags = nullptr;
    ASSERT_EQ(TagListCreate(&hostTags), 0);
    for (int i = 0; i < kManyInstances; ++i) {
        PdaInstance made = nullptr;
        PdaInstance given = nullptr;
        ASSERT_EQ(LumPdaNew(&made), 0) << "instance " << i;
        ASSERT_EQ(LumPdaNew2(&given, hostTags), 0) << "instance " << i;
        ASSERT_EQ(LumPdaFree(made), 0);
        ASSERT_EQ(LumPdaFree(given), 0);
    }
    EXPECT_EQ(TagListCount(hostTags), 0) << "an instance changed the host's tag list";
    TagListFree(hostTags);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

} // namespace

namespace {

constexpr char kInternetLibrary[] = "liblumnet.so";

class InternetResources : public ServedFilesTest {
protected:
    const IOFns table_ = PdaHost::DefaultTable();
};

// The baselines are taken once the server is running, so whatever it already holds is in both
// counts and only the stream's own share shows up as a difference.
TEST_F(InternetResources, LibraryAndSocketsAreReleasedWithTheirStream)
{
    auto server = Serve("http");
    const int descriptors = OpenDescriptorCount();
    const int references = ModuleReferences(kInternetLibrary);

    StreamHandle stream = table_.Open(server->Url("http", "doc.pda").c_str(), 0, 0, nullptr, IO_OPEN_READ);
    ASSERT_GT(stream, 0);
    // The open stream must hold the library, otherwise the equal counts after Close would prove
    // nothing.
    EXPECT_GT(ModuleReferences(kInternetLibrary), references);
    char buffer[100];
    EXPECT_EQ(table_.Read(stream, buffer, sizeof buffer), static_cast<int32_t>(sizeof buffer));
    EXPECT_EQ(table_.Close(stream), 0);

    EXPECT_EQ(ModuleReferences(kInternetLibrary), references) << "a closed stream still holds the internet library";
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

// Nothing listens on the port, so the open fails after the name has been accepted as a URL. It
// must return the status in place of a handle, and there is no handle to close, so the call itself
// has to release what it took.
TEST_F(InternetResources, AFailedOpenKeepsNothing)
{
    const int descriptors = OpenDescriptorCount();
    const int references = ModuleReferences(kInternetLibrary);
    const std::string refused = "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/doc.pda";
    EXPECT_EQ(table_.Open(refused.c_str(), 0, 0, nullptr, IO_OPEN_READ), ERR_OPEN_FAILED);
    EXPECT_EQ(ModuleReferences(kInternetLibrary), references);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

} // namespace

namespace {

constexpr int kManyStreams = 10000;

// Lets this process hold the descriptors of kManyStreams files (and its own).
void AllowManyDescriptors()
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // The extra 256 leave room for descriptors other than the test's files: 10000 + 256 = 10256.
    const rlim_t needed = kManyStreams + 256;
    // The raised limit lasts for the whole process, so later tests normally return here.
    if (limit.rlim_cur >= needed) return;
    limit.rlim_cur = needed;
    if (limit.rlim_max < needed) limit.rlim_max = needed; // allowed to root, as in CI
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0) << "cannot allow " << needed << " open files";
}

class StreamHandles : public ::testing::TestWithParam<BackendKind> {
protected:
    void SetUp() override
    {
        // A failed assertion in the helper ends only the helper. SetUp still makes the backend,
        // and GoogleTest then skips the test body because of the fatal failure.
        AllowManyDescriptors();
        backend_ = MakeBackend(GetParam());
    }
    std::string Name(int i) const { return backend_->NameOf("stream" + std::to_string(i)); }
    std::unique_ptr<StreamBackend> backend_;
};

// Runs in separate passes so that all 10000 streams are open before the first write. Each stream
// holds just its own index, so a handle that led to another stream would read back the wrong
// number.
TEST_P(StreamHandles, ManyOpenAtOnceAreDistinctPositiveAndReachTheirOwnStream)
{
    const IOFns& table = backend_->Table();
    std::vector<StreamHandle> handles;
    std::set<StreamHandle> distinct;
    for (int i = 0; i < kManyStreams; ++i) {
        StreamHandle handle = table.Create(Name(i).c_str(), 0, 0, nullptr, 0);
        ASSERT_GT(handle, 0) << "stream " << i;
        // insert gives false in second when the handle is already in the set, which here means a
        // stream that is still open has it.
        ASSERT_TRUE(distinct.insert(handle).second) << "stream " << i << " got the handle of an open stream";
        handles.push_back(handle);
    }
    for (int i = 0; i < kManyStreams; ++i)
        ASSERT_EQ(table.Write(handles[static_cast<size_t>(i)], &i, sizeof i), 0) << "stream " << i;
    for (int i = 0; i < kManyStreams; ++i) {
        // No stream holds -1, so a read that leaves the variable untouched can't pass for a match.
        int found = -1;
        // Writing left the position behind the index, so the stream has to be rewound before
        // reading.
        ASSERT_EQ(table.Seek(handles[static_cast<size_t>(i)], 0, IO_SEEK_SET), 0);
        ASSERT_EQ(table.Read(handles[static_cast<size_t>(i)], &found, sizeof found), static_cast<int32_t>(sizeof found));
        ASSERT_EQ(found, i) << "handle " << handles[static_cast<size_t>(i)] << " reached another stream";
    }
    for (StreamHandle handle : handles) ASSERT_EQ(table.Close(handle), 0);
    // Proves something for local files only, since the module backend reports 0 whatever is open.
    EXPECT_EQ(backend_->OpenStreams(), 0);
    for (int i = 0; i < kManyStreams; ++i) table.Delete(Name(i).c_str(), 0);
}

// Closes 100 streams one after another, checking that no handle comes back, then opens one more
// and tries every closed handle while that one is open.
TEST_P(StreamHandles, ClosedHandlesAreRefusedAndNotGivenToNewStreams)
{
    const IOFns& table = backend_->Table();
    constexpr int kRounds = 100;
    std::set<StreamHandle> closed;
    for (int i = 0; i < kRounds; ++i) {
        StreamHandle handle = table.Create(Name(i).c_str(), 0, 0, nullptr, 0);
        ASSERT_GT(handle, 0);
        EXPECT_EQ(closed.count(handle), 0u) << "a new stream got the handle of a closed one";
        ASSERT_EQ(table.Close(handle), 0);
        closed.insert(handle);
    }
    // Names 0 to 99 went to the closed streams, so this one takes 100 and the clean-up loop runs
    // up to and including kRounds.
    StreamHandle open = table.Create(Name(kRounds).c_str(), 0, 0, nullptr, 0);
    ASSERT_GT(open, 0);
    char byte = 'x';
    for (StreamHandle handle : closed) {
        EXPECT_LT(table.Write(handle, &byte, 1), 0) << "handle " << handle;
        EXPECT_LT(table.Read(handle, &byte, 1), 0) << "handle " << handle;
        // A successful Seek returns a position, which may be 0, so a refusal has to be negative.
        EXPECT_LT(table.Seek(handle, 0, IO_SEEK_SET), 0) << "handle " << handle;
        EXPECT_LT(table.Close(handle), 0) << "handle " << handle;
    }
    // The open stream was never written to, so its end is at 0; a single byte written through a
    // stale handle would move it to 1.
    EXPECT_EQ(table.Seek(open, 0, IO_SEEK_END), 0) << "a refused handle reached the open stream";
    EXPECT_EQ(table.Close(open), 0);
    for (int i = 0; i <= kRounds; ++i) table.Delete(Name(i).c_str(), 0);
}

INSTANTIATE_TEST_SUITE_P(DefaultTable, StreamHandles, ::testing::ValuesIn(DefaultTableBackends()),
                         [](const auto& param) { return std::string(BackendName(param.param)); });

} // namespace
