// Internet streams against real servers on 127.0.0.1.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <thread>

#include "internet_library.h"
#include "internet_stream_fixture.h"
#include "internet_streams.h"
#include "lumnet.h"
#include "lumpda_iofns.h"
#include "lumpda_status.h"

namespace {

// The parameter goes both to Serve and to Url, so the kind of server and the scheme of the URL
// cannot disagree.
class ServedScheme : public InternetStreamTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ServedScheme, ReadsTheDocumentWholeAsTheLocalFileHoldsIt)
{
    auto server = Serve(GetParam());
    auto stream = OpenUrl(server->Url(GetParam(), "doc.pda"));
    ASSERT_EQ(stream->status, 0);
    EXPECT_TRUE(IsInternetStream(&stream->record));
    // Reading in the default pieces of 5000 bytes also covers a short last piece: 14 pieces make
    // 70000 bytes, and the document has 70001.
    EXPECT_EQ(ReadToEnd(stream->record), document_);
}

TEST_P(ServedScheme, OpensFromTheCacheOnceTheServerIsGone)
{
    auto server = Serve(GetParam());
    const std::string url = server->Url(GetParam(), "doc.pda");
    // The stream is a temporary, released at the end of this statement without a read, so the open
    // alone has to leave a complete entry in the cache.
    ASSERT_EQ(OpenUrl(url)->status, 0);
    // Stop returns only after the server process has exited, so the second open cannot be answered
    // by it.
    server->Stop();
    auto again = OpenUrl(url);
    ASSERT_EQ(again->status, 0);
    EXPECT_EQ(ReadToEnd(again->record), document_);
}

INSTANTIATE_TEST_SUITE_P(Schemes, ServedScheme, ::testing::Values("http", "https", "ftp"));

TEST_F(InternetStreamTest, NamesThatReachTheDocument)
{
    auto server = Serve("http");
    const std::string host = "127.0.0.1:" + std::to_string(server->port());
    struct Case {
        std::string name;
        std::string base; // empty: none
    };
    // Between them the six names resolve to two URLs. For example, ../doc.pda against
    // /docs/page.pda drops page.pda, climbs out of /docs/ and gives /doc.pda. The last case has a
    // complete URL as its name, so its base must have no effect.
    const Case cases[] = {
        {"HTTP://" + host + "/doc.pda", ""},
        {"Http:\\\\" + host + "/doc.pda", ""},
        {"page.pda", "http://" + host + "/docs/"},
        {"../doc.pda", "http://" + host + "/docs/page.pda"},
        {"/docs/page.pda", "http://" + host + "/elsewhere/"},
        {"http://" + host + "/doc.pda", "ftp://127.0.0.1:1/ignored/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " against '" + c.base + "'");
        auto stream = OpenUrl(c.name, c.base.empty() ? nullptr : c.base.c_str());
        ASSERT_EQ(stream->status, 0);
        EXPECT_EQ(ReadToEnd(stream->record), document_);
    }
    // Both served files hold the same bytes, so the comparison above cannot tell them apart. The
    // count can: four names lead to /doc.pda and two to /docs/page.pda.
    EXPECT_EQ(CacheFiles().size(), 2u); // every spelling of a URL shares its entry
}

TEST_F(InternetStreamTest, StreamsOpenedTogetherShareOneCacheEntry)
{
    auto server = Serve("http");
    const std::string url = server->Url("http", "doc.pda");
    constexpr int kStreams = 4;
    // Sized before the threads start, so that each one writes to its own element and no lock or
    // reallocation comes into play.
    std::vector<std::vector<char>> read(kStreams);
    std::vector<std::thread> threads;
    for (int i = 0; i < kStreams; ++i)
        threads.emplace_back([&, i] {
            auto stream = OpenUrl(url);
            // A failed open leaves the element empty, which the comparison after the joins reports
            // as a mismatch.
            if (stream->status == 0) read[i] = ReadToEnd(stream->record);
        });
    for (std::thread& thread : threads) thread.join();
    for (const std::vector<char>& bytes : read) EXPECT_EQ(bytes, document_);
    EXPECT_EQ(CacheFiles().size(), 1u);
}

TEST_F(InternetStreamTest, FailedOpensFallThroughAndCacheNothing)
{
    auto server = Serve("http");
    auto cutOff = std::make_unique<TestServer>("cutoff", std::vector<std::string>{});
    // 254 characters: still within the 255 bytes that Linux file systems commonly allow a file
    // name, so the file itself can be created.
    const std::string kLongName = std::string(250, 'n') + ".pda";
    const std::string refused = "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/doc.pda";
    const std::string names[] = {
        server->Url("http", "missing.pda"),     // 404: its page is never the document
        refused,                                 // nothing listens
        cutOff->Url("http", "doc.pda"),          // the body ends before its announced length
        server->Url("http", "huge.pda"),         // larger than a stream position can address
        "gopher://127.0.0.1:1/doc.pda",          // not a scheme of internet streams
        server->Url("http", kLongName),          // served, but too long for a stream's name
    };
    // A hundred bytes are enough, since the length of the name is what must make this open fail.
    std::ofstream(served_ + "/" + kLongName).write(document_.data(), 100);
    std::ofstream(served_ + "/huge.pda").close();
    // 3 GiB is 3221225472 bytes, above the 2147483647 that an int32_t position can hold. The shift
    // is done in 64 bits because it would overflow an int.
    ASSERT_EQ(truncate((served_ + "/huge.pda").c_str(), int64_t{3} << 30), 0); // sparse: no disk used
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(OpenUrl(name)->status, ERR_OPEN_FAILED);
    }
    EXPECT_TRUE(CacheFiles().empty()); // neither an entry nor a partial download
}

TEST_F(InternetStreamTest, RefusesACertificateItDoesNotTrust)
{
    auto server = Serve("https");
    // Must follow Serve, which sets this variable to the server's own certificate. Without it
    // nothing vouches for the self-signed certificate.
    unsetenv(LUMNET_EXTRA_CA_FILE_VARIABLE);
    EXPECT_EQ(OpenUrl(server->Url("https", "doc.pda"))->status, ERR_OPEN_FAILED);
    MakeCertificate(temp_.path(), "other.pem", "other.key");
    setenv(LUMNET_EXTRA_CA_FILE_VARIABLE, temp_.File("other.pem").c_str(), 1);
    EXPECT_EQ(OpenUrl(server->Url("https", "doc.pda"))->status, ERR_OPEN_FAILED);
    EXPECT_TRUE(CacheFiles().empty());
}

// HOME set to a folder of the test's for the scope's lifetime.
class ScopedHome {
public:
    explicit ScopedHome(const std::string& home)
    {
        // Copied into a string at once, because the setenv below may invalidate the pointer getenv
        // returned.
        if (const char* previous = std::getenv("HOME")) previous_ = previous;
        setenv("HOME", home.c_str(), 1);
    }
    ~ScopedHome()
    {
        if (previous_) setenv("HOME", previous_->c_str(), 1);
        else unsetenv("HOME");
    }
    // A copy would restore HOME a second time, possibly over a value set in between.
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    // Empty when HOME was not set at all, which the destructor keeps apart from a HOME set to an
    // empty string.
    std::optional<std::string> previous_;
};

TEST_F(InternetStreamTest, NamesItselfLumFile)
{
    auto server = Serve("http");
    auto stream = OpenUrl(server->Url("http", "agent"));
    ASSERT_EQ(stream->status, 0);
    const std::vector<char> agent = ReadToEnd(stream->record);
    // The whole body is compared, so a version or any other text after the name would fail the
    // test.
    EXPECT_EQ(std::string(agent.begin(), agent.end()), "LumFile");
}

// Credentials come from the URL alone: a .netrc of the user's is never read.
TEST_F(InternetStreamTest, CacheIsPrivateAndNamesNoCredentials)
{
    // Built directly because Serve passes only the folder, and this server also takes a login and
    // password.
    auto server = std::make_unique<TestServer>("ftp", std::vector<std::string>{served_, "reader", "s3cret"});
    const std::string hostAndPath = "127.0.0.1:" + std::to_string(server->port()) + "/doc.pda";
    const std::string home = temp_.File("home");
    mkdir(home.c_str(), 0700);
    std::ofstream(home + "/.netrc") << "machine 127.0.0.1 login reader password s3cret\n";
    chmod((home + "/.netrc").c_str(), 0600);
    {
        ScopedHome scoped(home);
        // The .netrc holds the very login this server was given, so an open that succeeded here
        // would mean the file had been read.
        EXPECT_EQ(OpenUrl("ftp://" + hostAndPath)->status, ERR_OPEN_FAILED);
    }
    EXPECT_TRUE(CacheFiles().empty());

    auto stream = OpenUrl("ftp://reader:s3cret@" + hostAndPath);
    ASSERT_EQ(stream->status, 0);
    EXPECT_EQ(ReadToEnd(stream->record), document_);
    struct stat folder {};
    ASSERT_EQ(stat(cache_.c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    const std::vector<std::string> files = CacheFiles();
    ASSERT_EQ(files.size(), 1u);
    // regex_match has to match the whole name, so an entry is named by 64 hex digits with no room
    // for the host, path or login.
    EXPECT_TRUE(std::regex_match(files[0], std::regex("[0-9a-f]{64}"))) << files[0];
}

// Each step seeks and, when it lands inside the data, reads a few bytes that
// must be the local file's bytes at that position.
struct SeekStep {
    int32_t offset;
    int32_t origin;
    // What the seek must return: the new position, or -1 where the stream refuses to move.
    int32_t expected;
};

// Each accepted step ends at its expected position, so an IO_SEEK_CUR offset in the next step
// counts from there: after 5000, an offset of 9000 must give 14000. A failed ASSERT leaves this
// helper, not the test that called it.
void RunSeekSteps(StreamRecord& record, const std::vector<char>& document, const std::vector<SeekStep>& steps)
{
    constexpr int32_t kProbe = 16;
    for (const SeekStep& step : steps) {
        SCOPED_TRACE("seek " + std::to_string(step.offset) + " from " + std::to_string(step.origin));
        const int32_t position = InternetStreamSeek(&record, step.offset, step.origin);
        ASSERT_EQ(position, step.expected);
        // A refused seek has no position to probe.
        if (position < 0) continue;
        char probe[kProbe] = {};
        const int32_t n = InternetStreamRead(&record, probe, kProbe);
        const int32_t left = static_cast<int32_t>(document.size()) - position;
        // Near the end the read is short: at size - 10 it must return 10 bytes, and at size itself
        // 0 rather than an error.
        ASSERT_EQ(n, std::min(kProbe, left));
        EXPECT_TRUE(std::equal(probe, probe + n, document.begin() + position));
        ASSERT_EQ(InternetStreamSeek(&record, position, IO_SEEK_SET), position); // back before the probe
    }
}

TEST_F(InternetStreamTest, FtpSeeksByReading)
{
    auto server = Serve("ftp");
    auto stream = OpenUrl(server->Url("ftp", "doc.pda"));
    ASSERT_EQ(stream->status, 0);
    const int32_t size = static_cast<int32_t>(document_.size());
    // The order matters, since steps build on the position and the length left by earlier ones.
    // With 70001 bytes, -100 from the end gives 69901, and -301 from 300 would give -1, so the
    // stream stays at 300.
    RunSeekSteps(stream->record, document_,
                 {
                     {0, IO_SEEK_CUR, 0},              // the current position, nothing read
                     {20000, IO_SEEK_SET, 20000},      // forward
                     {-15000, IO_SEEK_CUR, 5000},      // backward: reopened and read again
                     {9000, IO_SEEK_CUR, 14000},
                     {-100, IO_SEEK_END, size - 100},  // finds the length by reading to the end
                     {0, IO_SEEK_END, size},
                     {-size, IO_SEEK_END, 0},          // the length is known now
                     {size + 5000, IO_SEEK_SET, size}, // past the end: stops there
                     {30, IO_SEEK_END, size},
                     {300, IO_SEEK_SET, 300},
                     {-301, IO_SEEK_CUR, 300},         // before the start: stays
                     {-1, IO_SEEK_SET, 300},
                     {77, 9, 77},                      // an unknown origin counts from the start
                 });
    // The length found by the first seek from the end is still in the record after the later seeks
    // back to 0 and 300.
    EXPECT_EQ(stream->record.internet.knownLength, size);
}

TEST_F(InternetStreamTest, HttpSeeksOnTheCachedCopy)
{
    auto server = Serve("http");
    auto stream = OpenUrl(server->Url("http", "doc.pda"));
    ASSERT_EQ(stream->status, 0);
    const int32_t size = static_cast<int32_t>(document_.size());
    // Unlike ftp, a target before the start returns -1 instead of the old position. No step after
    // a refusal uses IO_SEEK_CUR, so the list does not depend on where a refusal leaves the
    // stream.
    RunSeekSteps(stream->record, document_,
                 {
                     {40000, IO_SEEK_SET, 40000},
                     {-39000, IO_SEEK_CUR, 1000},
                     {-10, IO_SEEK_END, size - 10},
                     {0, IO_SEEK_END, size},
                     {-1, IO_SEEK_SET, -1},         // before the start: refused
                     {-size - 1, IO_SEEK_END, -1},
                     {77, 9, 77},                   // an unknown origin counts from the start
                 });
}

TEST_F(InternetStreamTest, LostFtpStreamRefusesEveryRead)
{
    auto server = Serve("ftp");
    auto stream = OpenUrl(server->Url("ftp", "doc.pda"));
    ASSERT_EQ(stream->status, 0);
    // Moves past 10, so that the later seek to 10 has to go backward.
    ASSERT_EQ(InternetStreamSeek(&stream->record, 100, IO_SEEK_SET), 100);
    // The server is still running; removing the cached copy alone must make the reopen fail.
    for (const std::string& file : CacheFiles()) unlink((cache_ + "/" + file).c_str());
    EXPECT_EQ(InternetStreamSeek(&stream->record, 10, IO_SEEK_SET), -1); // going back needs a reopen
    EXPECT_TRUE(IsInternetStream(&stream->record));
    char byte = 0;
    EXPECT_EQ(InternetStreamRead(&stream->record, &byte, 1), -1);
    // Asking for the current position normally reads nothing, yet it too must fail once the stream
    // is lost.
    EXPECT_EQ(InternetStreamSeek(&stream->record, 0, IO_SEEK_CUR), -1);
    EXPECT_EQ(stream->record.file, nullptr);
}

TEST_F(InternetStreamTest, LocalNamesLeaveTheLibraryAlone)
{
    // The file exists, so the open is turned down for its name and not for a missing document.
    auto stream = OpenUrl(temp_.File("served/doc.pda"));
    EXPECT_EQ(stream->status, ERR_OPEN_FAILED);
    EXPECT_EQ(stream->record.internet.library, nullptr);
    EXPECT_FALSE(IsInternetStream(&stream->record));
    // Shows that the status above does not come from a library that failed to load.
    EXPECT_FALSE(InternetLibraryLoadFailed());
}

} // namespace
