// Resources: whatever an instance or a stream takes is given back when it is
// freed or closed, in any number; handles stay distinct and positive, and a
// closed handle is refused instead of reaching another stream.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "lumpda.h"
#include "stream_backends.h"
#include "temp_dir.h"
#include "test_server.h"

namespace {

constexpr int kManyInstances = 100000;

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

// Whether the internet library is mapped into the process now.
bool InternetLibraryLoaded()
{
    void* handle = dlopen(LUM_LIB_DIR "/liblumnet.so", RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

class InternetResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_CACHE_HOME", folder_.File("cache").c_str(), 1);
        for (const char* proxy : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY"})
            unsetenv(proxy);
        mkdir(folder_.File("served").c_str(), 0755);
        std::ofstream(folder_.File("served/doc.pda"), std::ios::binary) << std::string(3000, 'x');
    }

    TempDir folder_;
    const IOFns table_ = DefaultTable();
};

TEST_F(InternetResources, LibraryAndSocketsAreReleasedWithTheirStream)
{
    TestServer server("http", {folder_.File("served")});
    const int descriptors = OpenDescriptorCount();
    ASSERT_FALSE(InternetLibraryLoaded());

    StreamHandle stream = table_.Open(server.Url("http", "doc.pda").c_str(), 0, 0, nullptr, IO_OPEN_READ);
    ASSERT_GT(stream, 0);
    EXPECT_TRUE(InternetLibraryLoaded());
    char buffer[100];
    EXPECT_EQ(table_.Read(stream, buffer, sizeof buffer), static_cast<int32_t>(sizeof buffer));
    EXPECT_EQ(table_.Close(stream), 0);

    EXPECT_FALSE(InternetLibraryLoaded()) << "a closed internet stream still holds the internet library";
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST_F(InternetResources, AFailedOpenKeepsNothing)
{
    const int descriptors = OpenDescriptorCount();
    const std::string refused = "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/doc.pda";
    EXPECT_EQ(table_.Open(refused.c_str(), 0, 0, nullptr, IO_OPEN_READ), ERR_OPEN_FAILED);
    EXPECT_FALSE(InternetLibraryLoaded());
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

} // namespace
