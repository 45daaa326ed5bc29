// pdatool under the names the driver takes: file:// names for every input
// and output, and PDA documents read by URL from a real server on 127.0.0.1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bilevel_tiff.h"
#include "served_files.h"
#include "temp_dir.h"
#include "test_server.h"
#include "tool_run.h"

namespace {

void ExpectSucceeded(const RunResult& r, const std::string& what)
{
    EXPECT_EQ(r.exitStatus, 0) << what << "\n" << r.err;
}

// The same page, once as a local path, once as a file:// name: pdatool
// makes the same files from both, and an output named after a file:// input
// lands beside it.
TEST(FileNames, StandForTheirLocalPaths)
{
    TempDir dir;
    const std::string url = "file://" + dir.path() + "/";
    WriteSourceTiff(dir.File("source.tif"), SourcePage{});
    ASSERT_EQ(Tiffcp({"-c", "g4", "-r", "97"}, dir.File("source.tif"), dir.File("in.tif")).exitStatus, 0);

    ExpectSucceeded(Pdatool({"from-tiff", dir.File("in.tif"), "-o", dir.File("plain.pda")}), "from-tiff by path");
    ExpectSucceeded(Pdatool({"from-tiff", url + "in.tif", "-o", url + "named.pda"}), "from-tiff by file://");
    EXPECT_EQ(ReadFile(dir.File("named.pda")), ReadFile(dir.File("plain.pda")));

    ExpectSucceeded(Pdatool({"to-tiff", url + "named.pda", "-o", "FILE://" + dir.File("out.tif")}), "to-tiff");
    EXPECT_EQ(RawStrips(dir.File("out.tif")), RawStrips(dir.File("in.tif")));

    ExpectSucceeded(Pdatool({"render", url + "named.pda"}), "render");
    EXPECT_TRUE(PngBlackPixels(dir.File("named.png")) == BlackPixels(dir.File("in.tif")));

    RunResult again = Pdatool({"from-tiff", url + "in.tif", "-o", url + "named.pda"});
    EXPECT_EQ(again.exitStatus, 1);
    EXPECT_NE(again.err.find(url + "named.pda: exists; --force replaces it (ERR_CREATE_FAILED)\n"), std::string::npos) << again.err;
}

// A PDA document that pdatool wrote, served over HTTP: every command that
// reads PDA documents takes its URL and sees the page as from the local file.
class UrlNames : public ServedFilesTest {
protected:
    void SetUp() override
    {
        ServedFilesTest::SetUp();
        WriteSourceTiff(temp_.File("source.tif"), SourcePage{});
        ASSERT_EQ(Tiffcp({"-c", "g3:1d", "-f", "lsb2msb", "-r", "97"}, temp_.File("source.tif"), temp_.File("in.tif"))
                      .exitStatus,
                  0);
        local_ = served_ + "/docs/scan.pda";
        ASSERT_EQ(Pdatool({"from-tiff", temp_.File("in.tif"), "-o", local_}).exitStatus, 0);
    }

    std::string local_;
};

TEST_F(UrlNames, ReadAsTheLocalFile)
{
    auto server = Serve("http");
    const std::string url = server->Url("http", "docs/scan.pda");

    RunResult local = Pdatool({"info", "--json", local_});
    RunResult remote = Pdatool({"info", "--json", url});
    ExpectSucceeded(remote, "info");
    EXPECT_EQ(remote.out.substr(remote.out.find("\"compression\"")), local.out.substr(local.out.find("\"compression\"")));

    RunResult checked = Pdatool({"check", url});
    ExpectSucceeded(checked, "check");
    EXPECT_EQ(checked.out, url + ": ok\n");

    ExpectSucceeded(Pdatool({"to-tiff", url, "-o", temp_.File("out.tif")}), "to-tiff");
    EXPECT_EQ(RawStrips(temp_.File("out.tif")), RawStrips(temp_.File("in.tif")));
    EXPECT_EQ(TagsOf(temp_.File("out.tif")), TagsOf(temp_.File("in.tif")));

    ExpectSucceeded(Pdatool({"render", url, "-o", temp_.File("page.png")}), "render");
    EXPECT_TRUE(PngBlackPixels(temp_.File("page.png")) == BlackPixels(temp_.File("in.tif")));
}

// A URL's copy serves while its response says it is fresh; --refresh asks
// the server again, once.
TEST_F(UrlNames, RefreshAsksTheServerAgain)
{
    WriteFile(local_ + ".headers", "Cache-Control: max-age=3600");
    auto server = ServeValidating();
    const std::string url = server->Url("http", "docs/scan.pda");
    auto compression = [&](const std::vector<std::string>& options) {
        std::vector<std::string> args = {"info", "--json", url};
        args.insert(args.end(), options.begin(), options.end());
        const RunResult r = Pdatool(args);
        ExpectSucceeded(r, "info");
        const size_t at = r.out.find("\"compression\": ");
        return at == std::string::npos ? r.out : r.out.substr(at, r.out.find(',', at) - at);
    };
    const std::string before = compression({});
    ASSERT_EQ(Tiffcp({"-c", "g4"}, temp_.File("source.tif"), temp_.File("g4.tif")).exitStatus, 0);
    ASSERT_EQ(Pdatool({"from-tiff", temp_.File("g4.tif"), "-o", local_, "--force"}).exitStatus, 0);
    EXPECT_EQ(compression({}), before);
    const std::string after = compression({"--refresh"});
    EXPECT_NE(after, before);

    EXPECT_EQ(compression({}), after);
    const std::vector<std::string> requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].substr(0, 34), "200 /docs/scan.pda If-None-Match=\"");
}

TEST_F(UrlNames, MissingDocumentNamesTheUrl)
{
    auto server = Serve("http");
    const std::string url = server->Url("http", "docs/none.pda");
    RunResult r = Pdatool({"info", url});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, "pdatool: " + url +
                         ": cannot be read from the server (it is missing there, refused, or the server does not "
                         "answer; ERR_OPEN_FAILED)\n");
}

// A password in a URL never shows: not in a report, not in a message, whether
// the document opens (the right password), is refused (a wrong one) or cannot
// be reached at all.
TEST_F(UrlNames, HidePasswordsOfUrls)
{
    TestServer server("ftp", {served_, "alice", "s3cret"});
    const std::string reachable = "127.0.0.1:" + std::to_string(server.port());
    const std::string unreachable = "127.0.0.1:" + std::to_string(UnusedPort());
    struct Case {
        std::string password;
        std::string hostAndPort;
        int exitStatus;
    };
    const Case cases[] = {
        {"s3cret", reachable, 0},
        {"wrong-s3cret", reachable, 1},
        {"s3cret", unreachable, 1},
    };
    const std::vector<std::vector<std::string>> commands = {{"info"}, {"info", "--json"}, {"check"}};
    for (const Case& c : cases)
        for (const std::vector<std::string>& command : commands) {
            const std::string shown = "ftp://alice:***@" + c.hostAndPort + "/docs/scan.pda";
            std::vector<std::string> args = command;
            args.push_back("ftp://alice:" + c.password + "@" + c.hostAndPort + "/docs/scan.pda");
            SCOPED_TRACE(args.front() + " " + args.back());
            RunResult r = Pdatool(args);
            EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
            EXPECT_EQ((r.out + r.err).find("s3cret"), std::string::npos) << r.out << r.err;
            const bool reported = c.exitStatus == 0 || command.size() == 2; // JSON reports failures too
            if (reported) {
                EXPECT_NE(r.out.find(shown), std::string::npos) << r.out;
            }
            if (c.exitStatus != 0) {
                EXPECT_NE(r.err.find(shown), std::string::npos) << r.err;
            }
        }
}

} // namespace
