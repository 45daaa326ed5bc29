// Names that hold control characters or bytes that are not UTF-8, as a
// hostile tree has them: no byte of a name reaches the terminal raw (a name
// cannot clear the screen or forge a line of output), and every JSON output
// is valid UTF-8 that a JSON reader takes, holding each name as the
// terminal shows it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "bilevel_tiff.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3"; // Debian's
constexpr char kEscape = '\033';

// A name that clears the screen and then shows a clean summary of its own.
const std::string kForged = "a\033[2J\npdatool: 0 converted, 0 skipped, 0 failed\n.pda";
const std::string kForgedShown = "a\\x1b[2J\\x0apdatool: 0 converted, 0 skipped, 0 failed\\x0a.pda";
// Latin-1 bytes and a lone continuation byte: no UTF-8 at all.
const std::string kLatin1 = "b\xe9t\x80.pda";
const std::string kLatin1Shown = "b\\xe9t\\x80.pda";
// Letters of other scripts are shown as they are.
const std::string kLetters = "caf\xc3\xa9-\xe6\x96\x87.pda";

bool Mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The values of KEY in the JSON file, each on a line of its own, as a JSON
// reader gets them; the reader fails on anything but valid UTF-8 JSON.
RunResult JsonValues(const std::string& path, const std::string& key)
{
    const std::string program =
        "import json, sys\n"
        "data = json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "items = data['failures'] if isinstance(data, dict) else data\n"
        "for item in items: sys.stdout.buffer.write((item[sys.argv[2]] + '\\n').encode())\n";
    return RunProgram(kPython, {"-c", program, path, key});
}

class UnprintableNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteSourceTiff(dir_.File("page.tif"), SourcePage{});
        ASSERT_EQ(mkdir(dir_.File("box").c_str(), 0700), 0);
        ASSERT_EQ(Pdatool({"from-tiff", dir_.File("page.tif"), "-o", dir_.File("box/" + kLetters)}).exitStatus, 0);
        WriteFile(dir_.File("box/" + kForged), "not a page\n");
        WriteFile(dir_.File("box/" + kLatin1), "not a page either\n");
    }

    std::vector<std::string> Documents() const
    {
        return {dir_.File("box/" + kForged), dir_.File("box/" + kLatin1), dir_.File("box/" + kLetters)};
    }

    std::string Shown(const std::string& name) const { return dir_.File("box/" + name); }

    TempDir dir_;
};

TEST_F(UnprintableNames, MessagesShowThemEscaped)
{
    std::vector<std::string> args = {"check"};
    for (const std::string& document : Documents()) args.push_back(document);
    RunResult r = Pdatool(args);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_FALSE(Mentions(r.out + r.err, std::string(1, kEscape))) << r.err;
    EXPECT_TRUE(Mentions(r.err, "pdatool: " + Shown(kForgedShown) + ": not a PDA document")) << r.err;
    EXPECT_TRUE(Mentions(r.err, "pdatool: " + Shown(kLatin1Shown) + ": not a PDA document")) << r.err;
    EXPECT_EQ(r.out, Shown(kLetters) + ": ok\n");
    const std::vector<std::string> lines = Lines(r.err);
    ASSERT_EQ(lines.size(), 3u) << r.err; // two problems and the summary, no forged line among them
    EXPECT_EQ(lines.back(), "pdatool: 3 checked, 1 ok, 2 failed");

    RunResult info = Pdatool({"info", Documents()[0], Documents()[2]});
    EXPECT_TRUE(Mentions(info.out, Shown(kLetters) + ":\n  compression")) << info.out;
    EXPECT_FALSE(Mentions(info.out + info.err, std::string(1, kEscape))) << info.err;
}

// On a terminal the only escape sequences are the progress bar's own.
TEST_F(UnprintableNames, TerminalSeesOnlyTheProgressBarsSequences)
{
    RunResult r = PdatoolOnTerminal({"to-pdf", "-r", dir_.File("box"), "-O", dir_.File("out")});
    EXPECT_EQ(r.exitStatus, 1);
    std::string rest = r.out;
    for (size_t at; (at = rest.find("\r\033[K")) != std::string::npos;) rest.erase(at, 4);
    EXPECT_FALSE(Mentions(rest, std::string(1, kEscape))) << rest;
    EXPECT_TRUE(Mentions(rest, Shown(kForgedShown))) << rest;
}

// The JSON of info, check and --report is valid UTF-8 that Python's reader
// takes, and holds each name as the messages show it.
TEST_F(UnprintableNames, JsonOutputsAreValidAndShowTheSameNames)
{
    const std::vector<std::string> shown = {Shown(kForgedShown), Shown(kLatin1Shown), Shown(kLetters)};
    for (const char* command : {"info", "check"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = {command, "--json"};
        for (const std::string& document : Documents()) args.push_back(document);
        RunResult r = Pdatool(args);
        EXPECT_EQ(r.exitStatus, 1);
        WriteFile(dir_.File("out.json"), r.out);
        RunResult read = JsonValues(dir_.File("out.json"), "file");
        ASSERT_EQ(read.exitStatus, 0) << read.err << r.out;
        EXPECT_EQ(Lines(read.out), shown);
    }

    RunResult batch = Pdatool({"to-pdf", "-r", dir_.File("box"), "-O", dir_.File("out"), "--report", dir_.File("r.json")});
    EXPECT_EQ(batch.exitStatus, 1);
    RunResult read = JsonValues(dir_.File("r.json"), "file");
    ASSERT_EQ(read.exitStatus, 0) << read.err << ReadFile(dir_.File("r.json"));
    ASSERT_EQ(Lines(read.out).size(), 1u) << read.out; // the document fails at its first bad page
    EXPECT_TRUE(Mentions(batch.err, "pdatool: " + Lines(read.out)[0] + ": ")) << batch.err;
}

} // namespace
