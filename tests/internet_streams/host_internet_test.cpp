// URLs as a host reaches them: the real liblumpda.so finds liblumnet.so beside
// itself and serves URLs through the stream table of a driver instance.
#include <string>

#include "faulty_streams.h"
#include "lumpda.h"
#include "lumpda_status.h"
#include "lumpda_tags.h"
#include "pda_bytes.h"
#include "pda_host.h"
#include "ruredori.h"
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

// A page the driver wrote to a local file, then opened by its URL and read.
TEST_P(HostUrls, OpensAndReadsADocumentByUrlAsWritten)
{
    PdaHost::Attributes attributes;
    attributes.width = 1728;
    attributes.length = 2200;
    attributes.compression = 4;
    const PdaHost::Bytes data = PdaBytes::Payload(9000, 7);
    ASSERT_EQ(PdaHost::WriteDocument(io_, served_ + "/docs/written.pda", attributes, data), 0);
    auto server = Serve(GetParam());
    const std::string base = server->Url(GetParam(), "docs/");
    struct Case {
        std::string name;
        const char* base; // TAG_STREAM_BASE
    };
    const Case cases[] = {{base + "written.pda", nullptr}, {"written.pda", base.c_str()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdaHost::Instance document(io_, c.name);
        if (c.base) {
            ASSERT_EQ(TagSetAddress(TagListFind(LumPdaDocTags(document.get()), TAG_STREAM_BASE), c.base), 0);
        }
        ASSERT_EQ(document.Open(), 0);
        PdaPage page = nullptr;
        ASSERT_EQ(LumPdaPageOpen(document.get(), &page, 1, PDA_PAGE_READ), 0);
        const PdaHost::Attributes read = PdaHost::GetAttributes(page);
        EXPECT_EQ(read.width, attributes.width);
        EXPECT_EQ(read.length, attributes.length);
        EXPECT_EQ(read.compression, attributes.compression);
        int32_t status = -1;
        EXPECT_EQ(PdaHost::ReadToEnd(document.get(), page, 1000, &status), data);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(LumPdaPageClose(page), 0);
        EXPECT_EQ(LumPdaDocClose(document.get()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, HostUrls, ::testing::Values("http", "https", "ftp"));

class FtpDocuments : public HostUrls {};

// The driver reads ahead of the host: an ftp: document, which can go back only
// by opening its URL again, is still read strictly forward, with no Seek.
TEST_F(FtpDocuments, AreReadForwardWithoutASeek)
{
    PdaHost::Attributes attributes;
    attributes.compression = 4;
    const PdaHost::Bytes data = PdaBytes::Payload(200000, 3); // several windows
    ASSERT_EQ(PdaHost::WriteDocument(io_, served_ + "/docs/long.pda", attributes, data), 0);
    auto server = Serve("ftp");
    FaultyStreams::Install(io_);
    PdaHost::Attributes read;
    PdaHost::Bytes readBack;
    EXPECT_EQ(PdaHost::ReadDocument(FaultyStreams::Table(), server->Url("ftp", "docs/long.pda"), &read, &readBack), 0);
    EXPECT_EQ(readBack, data);
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Seek), 0);
    EXPECT_GT(FaultyStreams::Calls(IoOp::Read), 3);
}

} // namespace
