// The internet library itself, loaded as the driver loads it.
#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "internet_stream_fixture.h"
#include "lumnet.h"

namespace {

// liblumnet.so from the build, with its entries.
struct Library {
    void* handle = dlopen(LUM_LIB_DIR "/liblumnet.so", RTLD_NOW | RTLD_LOCAL);
    template <typename Function>
    Function* Entry(const char* name) const { return reinterpret_cast<Function*>(dlsym(handle, name)); }
    ~Library() { if (handle) dlclose(handle); }
};

TEST(InternetLibrary, CombinesNames)
{
    Library library;
    ASSERT_NE(library.handle, nullptr);
    auto* combine = library.Entry<decltype(LumNetCombineUrl)>(LUMNET_COMBINE_URL_ENTRY);
    ASSERT_NE(combine, nullptr);
    struct Case {
        const char* base;
        const char* relative;
        const char* combined; // null: they do not combine
    };
    const Case cases[] = {
        {"http://h/docs/", "page.pda", "http://h/docs/page.pda"},
        {"http://h/docs/index", "../a.pda", "http://h/a.pda"},
        {"https://h:8443/x/y", "/top.pda", "https://h:8443/top.pda"},
        {"ftp://u:p@h/pub/", "f.pda", "ftp://u:p@h/pub/f.pda"},
        {"http://h/docs/", "ftp://other/f.pda", "ftp://other/f.pda"},
        {"", "HTTP://H/A.pda", "http://H/A.pda"},
        {"", "relative.pda", nullptr},
        {"not a url", "a.pda", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.relative);
        char buffer[64];
        std::memset(buffer, 'x', sizeof buffer);
        uint32_t length = sizeof buffer - 1;
        const int combined = combine(c.base, c.relative, buffer, &length);
        ASSERT_EQ(combined == 1, c.combined != nullptr);
        if (c.combined) {
            EXPECT_STREQ(buffer, c.combined);
            EXPECT_EQ(length, std::strlen(c.combined));
        } else {
            EXPECT_EQ(buffer[0], 'x'); // untouched
        }
    }
    char small[8] = "keep";
    uint32_t room = sizeof small - 1;
    EXPECT_EQ(combine("http://h/docs/", "page.pda", small, &room), 0);
    EXPECT_STREQ(small, "keep");
}

// A served document beside the library's session entries.
class InternetLibraryServed : public InternetStreamTest {
protected:
    void SetUp() override
    {
        InternetStreamTest::SetUp();
        ASSERT_TRUE(open && openUrl && closeHandle);
    }

    Library library;
    decltype(&LumNetOpen) open = library.Entry<decltype(LumNetOpen)>(LUMNET_OPEN_ENTRY);
    decltype(&LumNetOpenUrl) openUrl = library.Entry<decltype(LumNetOpenUrl)>(LUMNET_OPEN_URL_ENTRY);
    decltype(&LumNetCloseHandle) closeHandle = library.Entry<decltype(LumNetCloseHandle)>(LUMNET_CLOSE_HANDLE_ENTRY);
};

TEST_F(InternetLibraryServed, OfflineSessionsServeOnlyWhatIsCached)
{
    auto server = Serve("http");
    const std::string url = server->Url("http", "doc.pda");
    LumNetHandle* offline = open("LumFile", LUMNET_OFFLINE);
    LumNetHandle* online = open("LumFile", 0);
    EXPECT_EQ(openUrl(offline, url.c_str()), nullptr);
    EXPECT_TRUE(CacheFiles().empty());
    LumNetHandle* downloaded = openUrl(online, url.c_str());
    EXPECT_NE(downloaded, nullptr);
    LumNetHandle* cached = openUrl(offline, url.c_str());
    EXPECT_NE(cached, nullptr);
    EXPECT_EQ(openUrl(downloaded, url.c_str()), nullptr); // a resource is not a session
    for (LumNetHandle* handle : {cached, downloaded, online, offline}) EXPECT_EQ(closeHandle(handle), 1);
    EXPECT_EQ(closeHandle(nullptr), 0);
}

// The copy an online open served waits for the offline open that follows on
// its own thread: another thread opening the same URL offline first (its
// own stream, not yet downloaded) must not take it away.
TEST_F(InternetLibraryServed, ADownloadedCopyWaitsForItsOwnThread)
{
    auto server = Serve("http"); // its responses are never fresh
    const std::string url = server->Url("http", "doc.pda");
    LumNetHandle* online = open("LumFile", 0);
    LumNetHandle* downloaded = openUrl(online, url.c_str());
    ASSERT_NE(downloaded, nullptr);
    LumNetHandle* elsewhere = nullptr;
    std::thread([&] {
        LumNetHandle* offline = open("LumFile", LUMNET_OFFLINE);
        elsewhere = openUrl(offline, url.c_str());
        closeHandle(offline);
    }).join();
    EXPECT_EQ(elsewhere, nullptr);
    LumNetHandle* offline = open("LumFile", LUMNET_OFFLINE);
    LumNetHandle* cached = openUrl(offline, url.c_str());
    EXPECT_NE(cached, nullptr);
    for (LumNetHandle* handle : {cached, offline, downloaded, online}) closeHandle(handle);
    if (elsewhere) closeHandle(elsewhere);
}

TEST_F(InternetLibraryServed, FollowsAFewRedirectsOnlyToTheWeb)
{
    auto web = Serve("http");
    auto ftp = Serve("ftp");
    struct Case {
        std::string target;
        std::string path; // hop/N: N redirects before the one to the target
        int32_t status;
    };
    const Case cases[] = {
        {web->Url("http", "doc.pda"), "doc.pda", 0},
        {web->Url("http", "doc.pda"), "hop/4", 0},               // five redirects in all
        {web->Url("http", "doc.pda"), "hop/5", ERR_OPEN_FAILED}, // six
        {ftp->Url("ftp", "doc.pda"), "doc.pda", ERR_OPEN_FAILED},
        {"file:///etc/hostname", "doc.pda", ERR_OPEN_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target + " after " + c.path);
        TestServer redirect("redirect", {c.target});
        EXPECT_EQ(OpenUrl(redirect.Url("http", c.path))->status, c.status);
    }
}

// Once a request went over https, no redirect may take the download back to
// plain text: the body would be cached under the https URL.
TEST_F(InternetLibraryServed, RedirectsNeverLowerTheProtocol)
{
    auto web = Serve("http");
    auto secureWeb = Serve("https");
    const std::vector<std::string> tls = {temp_.File("server.pem"), temp_.File("server.key")};
    auto redirect = [&](const std::string& target, bool secure) {
        std::vector<std::string> arguments = {target};
        if (secure) arguments.insert(arguments.end(), tls.begin(), tls.end());
        return std::make_unique<TestServer>("redirect", arguments);
    };
    struct Case {
        std::vector<bool> hops; // the redirecting servers, first asked first: true for https
        std::string target;     // the scheme of the server that holds the document
        int32_t status;
    };
    const Case cases[] = {
        {{true}, "http", ERR_OPEN_FAILED},
        {{true}, "https", 0},
        {{false}, "https", 0},
        {{false, true}, "http", ERR_OPEN_FAILED}, // up to https, then down again
    };
    for (const Case& c : cases) {
        std::string url = (c.target == "https" ? secureWeb : web)->Url(c.target, "doc.pda");
        std::vector<std::unique_ptr<TestServer>> chain;
        for (auto hop = c.hops.rbegin(); hop != c.hops.rend(); ++hop) {
            chain.push_back(redirect(url, *hop));
            url = chain.back()->Url(*hop ? "https" : "http", "doc.pda");
        }
        SCOPED_TRACE(url + " to " + c.target);
        const size_t cached = CacheFiles().size();
        auto stream = OpenUrl(url);
        ASSERT_EQ(stream->status, c.status);
        if (c.status == 0) EXPECT_EQ(ReadToEnd(stream->record), document_);
        else EXPECT_EQ(CacheFiles().size(), cached); // neither an entry nor a partial download
    }
}

} // namespace
