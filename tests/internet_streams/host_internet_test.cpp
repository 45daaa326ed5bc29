// URLs as a host reaches them: the real liblumpda.so finds liblumnet.so beside
// itself and serves URLs through the stream table of a driver instance.
#include <string>

#include "lumpda.h"
#include "lumpda_status.h"
#include "served_files.h"

namespace {

class HostUrls : public ServedFilesTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        ServedFilesTest::SetUp();
        PdaInstance instance = nullptr;
        ASSERT_EQ(LumPdaNew(&instance), 0);
        ASSERT_EQ(LumPdaGetIOFns(instance, &io_), 0);
        LumPdaFree(instance);
    }

    std::vector<char> ReadWhole(const std::string& name, const std::string& base)
    {
        const StreamHandle handle = io_.Open(name.c_str(), 0, 0, base.c_str(), IO_OPEN_READ);
        EXPECT_GT(handle, 0);
        if (handle <= 0) return {};
        std::vector<char> bytes;
        char buffer[3000];
        for (int32_t n; (n = io_.Read(handle, buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
        EXPECT_EQ(io_.Close(handle), 0);
        return bytes;
    }

    IOFns io_{};
};

TEST_P(HostUrls, ReadsDocumentsByUrlAndByBase)
{
    auto server = Serve(GetParam());
    EXPECT_EQ(ReadWhole(server->Url(GetParam(), "doc.pda"), ""), document_);
    EXPECT_EQ(ReadWhole("page.pda", server->Url(GetParam(), "docs/")), document_);
    server->Stop();
    EXPECT_EQ(ReadWhole(server->Url(GetParam(), "doc.pda"), ""), document_); // from the cache
}

INSTANTIATE_TEST_SUITE_P(Schemes, HostUrls, ::testing::Values("http", "https", "ftp"));

} // namespace
