// The cache against a server whose files change: a copy is served while its
// response says it is fresh, asked for again with its validators once stale,
// replaced when the server has a new one, and served stale while the server
// is away unless its response forbids it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "internet_stream_fixture.h"
#include "lumnet.h"
#include "lumpda_status.h"
#include "program_run.h"

namespace {

constexpr time_t kTenDays = 10 * 24 * 60 * 60;

std::string HttpDate(time_t when)
{
    char text[64];
    std::tm parts {};
    gmtime_r(&when, &parts);
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

class Revalidation : public InternetStreamTest {
protected:
    void TearDown() override { unsetenv(LUMNET_REFRESH_VARIABLE); }

    // The served file name with the given bytes, last modified at the given
    // time, and with headers when given (see SetHeaders).
    void Publish(const std::string& name, const std::string& bytes, time_t modified,
                 const std::optional<std::string>& headers = std::nullopt)
    {
        const std::string path = served_ + "/" + name;
        WriteFile(path, bytes);
        const timespec times[2] = {{modified, 0}, {modified, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        if (headers) SetHeaders(name, *headers);
    }

    // Headers the server adds to name's responses, one "Name: value" a line;
    // an empty value removes one of the server's own.
    void SetHeaders(const std::string& name, const std::string& headers)
    {
        WriteFile(served_ + "/" + name + ".headers", headers);
    }

    // What opening url reads, or "" when it does not open.
    std::string Read(const std::string& url)
    {
        auto stream = OpenUrl(url);
        if (stream->status != 0) return "";
        const std::vector<char> bytes = ReadToEnd(stream->record);
        return std::string(bytes.begin(), bytes.end());
    }

    // The inode of the cache's one entry: the same while no new body came.
    ino_t EntryInode() const
    {
        const std::vector<std::string> files = CacheFiles();
        struct stat info {};
        if (files.size() != 1 || stat((cache_ + "/" + files[0]).c_str(), &info) != 0) return 0;
        return info.st_ino;
    }
};

TEST_F(Revalidation, FreshForAsLongAsTheResponseSays)
{
    auto server = ServeValidating();
    const time_t now = std::time(nullptr);
    struct Case {
        std::string headers;
        time_t modified; // of the served file, its Last-Modified
        bool fresh;
    };
    const Case cases[] = {
        {"Cache-Control: max-age=3600", now, true},
        {"Cache-Control: max-age=0", now - kTenDays, false},
        {"Cache-Control: no-cache, max-age=3600", now, false},
        {"Cache-Control: max-age=3600\nAge: 7200", now, false}, // older than its lifetime already
        {"Expires: " + HttpDate(now + 3600), now, true},
        {"Expires: " + HttpDate(now - 3600), now - kTenDays, false},
        {"Expires: soon", now - kTenDays, false},
        {"", now - kTenDays, true},        // a tenth of ten days since Last-Modified
        {"", now, false},                  // modified just now: no time at all
        {"Last-Modified:", now - kTenDays, false}, // no Last-Modified: validated every time
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("'" + c.headers + "'");
        const std::string name = "case-" + std::to_string(i) + ".pda";
        Publish(name, "page " + std::to_string(i), c.modified, c.headers);
        const std::string url = server->Url("http", name);
        const size_t before = Requests().size();
        EXPECT_EQ(Read(url), "page " + std::to_string(i));
        EXPECT_EQ(Read(url), "page " + std::to_string(i));
        const std::vector<std::string> requests = Requests();
        ASSERT_EQ(requests.size() - before, c.fresh ? 1u : 2u);
        if (!c.fresh) {
            EXPECT_EQ(requests.back().substr(0, 4), "304 ") << requests.back();
        }
    }
}

// The second open of a stale copy asks with its ETag and Last-Modified: a
// 304 keeps the copy (even when the bytes changed under the same ETag, the
// server's word counts), a new ETag brings the new page.
TEST_F(Revalidation, AStaleCopyIsAskedForWithItsValidators)
{
    auto server = ServeValidating();
    const time_t modified = std::time(nullptr) - kTenDays;
    Publish("doc.pda", "first page", modified, "Cache-Control: no-cache\nETag: \"v1\"");
    const std::string url = server->Url("http", "doc.pda");
    ASSERT_EQ(Read(url), "first page");
    const ino_t first = EntryInode();

    Publish("doc.pda", "second page", modified);
    EXPECT_EQ(Read(url), "first page");
    EXPECT_EQ(EntryInode(), first);
    EXPECT_EQ(Requests().back(),
              "304 /doc.pda If-None-Match=\"v1\" If-Modified-Since=" + HttpDate(modified));

    SetHeaders("doc.pda", "Cache-Control: no-cache\nETag: \"v2\"");
    EXPECT_EQ(Read(url), "second page");
    EXPECT_NE(EntryInode(), first);
    EXPECT_EQ(Requests().back().substr(0, 4), "200 ");
    EXPECT_EQ(Read(url), "second page");
    EXPECT_EQ(Requests().back().substr(0, 4), "304 ");
    EXPECT_EQ(Requests().size(), 4u);
}

// A Last-Modified no earlier than the response's Date cannot tell apart a
// file changed again within that second: without an ETag, the copy is
// asked for whole.
TEST_F(Revalidation, ALastModifiedAsLateAsTheResponseIsNoValidator)
{
    auto server = ServeValidating();
    const time_t modified = std::time(nullptr) + 5; // not before any Date the server sends now
    Publish("doc.pda", "first page", modified, "ETag:");
    const std::string url = server->Url("http", "doc.pda");
    ASSERT_EQ(Read(url), "first page");
    Publish("doc.pda", "other page", modified);
    EXPECT_EQ(Read(url), "other page");
    EXPECT_EQ(Requests().back(), "200 /doc.pda ");
}

// The response is kept with the entry (an extended attribute): an entry
// whose record is damaged, or gone, counts as stale with no validators.
TEST_F(Revalidation, AnEntryWithoutItsRecordIsFetchedWhole)
{
    auto server = ServeValidating();
    Publish("doc.pda", "page", std::time(nullptr) - kTenDays, "Cache-Control: max-age=3600");
    const std::string url = server->Url("http", "doc.pda");
    ASSERT_EQ(Read(url), "page");
    const std::string entry = cache_ + "/" + CacheFiles().at(0);
    const std::string damaged = "lumpda-response 1\nreceived: soon\n";
    ASSERT_EQ(setxattr(entry.c_str(), "user.lumpda.response", damaged.data(), damaged.size(), 0), 0);
    EXPECT_EQ(Read(url), "page");
    EXPECT_EQ(Requests().back(), "200 /doc.pda ");
    ASSERT_EQ(removexattr((cache_ + "/" + CacheFiles().at(0)).c_str(), "user.lumpda.response"), 0);
    EXPECT_EQ(Read(url), "page");
    EXPECT_EQ(Requests().back(), "200 /doc.pda ");
    EXPECT_EQ(Read(url), "page"); // and kept with a record again
    EXPECT_EQ(Requests().size(), 3u);
}

// A 304 gives the copy a new lifetime, counted from the 304.
TEST_F(Revalidation, AConfirmedCopyIsFreshAgain)
{
    auto server = ServeValidating();
    Publish("doc.pda", "page", std::time(nullptr), "Cache-Control: max-age=3600\nAge: 7200");
    const std::string url = server->Url("http", "doc.pda");
    ASSERT_EQ(Read(url), "page");
    SetHeaders("doc.pda", "Cache-Control: max-age=3600");
    EXPECT_EQ(Read(url), "page");
    EXPECT_EQ(Read(url), "page");
    const std::vector<std::string> requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].substr(0, 4), "304 ");
}

TEST_F(Revalidation, AStaleCopyServesWhileTheServerIsAwayUnlessForbidden)
{
    struct Case {
        std::string headers;
        bool served;
    };
    const Case cases[] = {
        {"Cache-Control: max-age=0", true},
        {"", true}, // Last-Modified just now
        {"Cache-Control: no-cache", false},
        {"Cache-Control: max-age=0, must-revalidate", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.headers + "'");
        Publish("doc.pda", "page", std::time(nullptr), c.headers);
        auto server = ServeValidating();
        const std::string url = server->Url("http", "doc.pda");
        ASSERT_EQ(Read(url), "page");
        server->Stop();
        auto again = OpenUrl(url);
        EXPECT_EQ(again->status, c.served ? 0 : ERR_OPEN_FAILED);
        EXPECT_EQ(CacheFiles().size(), 1u); // kept for when the server is back
        for (const std::string& file : CacheFiles()) unlink((cache_ + "/" + file).c_str());
    }
}

TEST_F(Revalidation, NoStoreIsServedButNeverKept)
{
    auto server = ServeValidating();
    Publish("doc.pda", "private page", std::time(nullptr) - kTenDays, "Cache-Control: no-store");
    const std::string url = server->Url("http", "doc.pda");
    EXPECT_EQ(Read(url), "private page");
    EXPECT_TRUE(CacheFiles().empty());
    EXPECT_EQ(Read(url), "private page");
    const std::vector<std::string> requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1], "200 /doc.pda "); // asked for whole again: nothing held to validate
}

// LUMNET_REFRESH=1 asks the server once for each URL, fresh or not.
TEST_F(Revalidation, RefreshAsksTheServerOnceEvenForAFreshCopy)
{
    auto server = ServeValidating();
    Publish("doc.pda", "first page", std::time(nullptr) - kTenDays, "Cache-Control: max-age=3600");
    const std::string url = server->Url("http", "doc.pda");
    ASSERT_EQ(Read(url), "first page");
    Publish("doc.pda", "second page", std::time(nullptr) - kTenDays + 1);
    EXPECT_EQ(Read(url), "first page");
    EXPECT_EQ(Requests().size(), 1u);

    setenv(LUMNET_REFRESH_VARIABLE, "1", 1);
    EXPECT_EQ(Read(url), "second page");
    EXPECT_EQ(Requests().back().substr(0, 20), "200 /doc.pda If-None");
    EXPECT_EQ(Read(url), "second page"); // fresh again, and refreshed once
    EXPECT_EQ(Requests().size(), 2u);
}

// ftp has no validators: the copy is compared by the file's size and
// modification time, and fetched again when either differs.
TEST_F(Revalidation, FtpFilesAreComparedBySizeAndTime)
{
    auto server = Serve("ftp");
    // Modified just now: no lifetime, so every open compares.
    Publish("doc.pda", "first page", std::time(nullptr));
    const std::string url = server->Url("ftp", "doc.pda");
    ASSERT_EQ(Read(url), "first page");
    const ino_t first = EntryInode();
    EXPECT_EQ(Read(url), "first page");
    EXPECT_EQ(EntryInode(), first); // same size and time: not fetched again

    struct Change {
        const char* what;
        std::string bytes;
        time_t modified;
    };
    const Change changes[] = {
        {"longer", "a longer second page", std::time(nullptr)},
        {"same size, later", "a longer third  page", std::time(nullptr) + 5},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        Publish("doc.pda", change.bytes, change.modified);
        EXPECT_EQ(Read(url), change.bytes);
    }
}

} // namespace
