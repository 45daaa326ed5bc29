// Reading documents: by name and from memory, their attributes exactly as the
// file holds them, their data whole and in pieces, and every way to fail.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

#include "library_fixtures.h"
#include "lumpda.hpp"
#include "pda_bytes.h"
#include "ruredori.h"
#include "program_run.h"
#include "temp_dir.h"

namespace {

using namespace PdaBytes;

std::string AsText(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// A Group 4 page of 5000 payload bytes in the driver's chunks of 2048.
Bytes FileOfDivisor(int divisor, int widthPixels = 100, const Bytes& data = Payload(5000))
{
    PageHeaderFields header;
    header.type = 2;
    header.divisor = divisor;
    header.widthUnits = widthPixels * divisor;
    header.lengthUnits = 20 * divisor;
    header.xUnits = 3 * divisor;
    header.fillDigit = 1;
    return Cat({HeaderRecord(header), Chunks(data, 2048), EndMarks()});
}

class Documents : public ::testing::Test {
protected:
    std::string Put(const std::string& name, const Bytes& bytes)
    {
        WriteFile(dir_.File(name), AsText(bytes));
        return dir_.File(name);
    }
    TempDir dir_;
};

TEST_F(Documents, AttributesAreTheFilesOwn)
{
    lumpda::Document document(Put("page.pda", FileOfDivisor(6)));
    const lumpda::PageAttributes& a = document.attributes();
    EXPECT_EQ(a.compression, lumpda::Compression::Group4);
    EXPECT_EQ(a.width, 100);
    EXPECT_EQ(a.length, 20);
    EXPECT_EQ(a.resolution.divisor(), 6);
    EXPECT_DOUBLE_EQ(a.resolution.dpi(), 200.0);
    EXPECT_EQ(a.xPosition, 3);
    EXPECT_EQ(a.yPosition, 0);
    EXPECT_EQ(a.fillOrder, 2);
    EXPECT_EQ(document.dataSize(), 5000u);
    EXPECT_EQ(document.chunkCount(), 3);
    EXPECT_EQ(document.name(), dir_.File("page.pda"));
}

// The driver reports whole dots per inch; the divisor comes from the record,
// also where whole dots per inch cannot tell it (24 dpi is 1200 / 49 and
// 1200 / 50; 12 dpi is any of 93 to 99).
TEST_F(Documents, DivisorsThatWholeDpiCannotTell)
{
    for (int divisor : {7, 49, 50, 93, 99}) {
        lumpda::Document document(Put("page.pda", FileOfDivisor(divisor, 10)));
        EXPECT_EQ(document.attributes().resolution.divisor(), divisor);
        EXPECT_DOUBLE_EQ(document.attributes().resolution.dpi(), 1200.0 / divisor);
    }
}

// A record in the longer layouts the driver also reads (divisor at 23 and
// 24) gives its divisor as the 26-byte one does, also where whole dots per
// inch cannot tell it (1200 / 39 is reported as 30 dpi, which stands for 40).
TEST_F(Documents, LongerRecordLayoutsKeepTheirDivisor)
{
    for (int digits : {25, 40}) {
        for (int divisor : {4, 39, 99}) {
            PageHeaderFields header;
            header.divisor = divisor;
            header.widthUnits = 100 * divisor;
            lumpda::Document document(
                Put("long.pda", Cat({LongHeaderRecord(header, digits), Chunk(Payload(10)), EndMarks()})));
            EXPECT_EQ(document.attributes().resolution.divisor(), divisor) << digits << " digits";
            EXPECT_EQ(document.attributes().width, 100);
            EXPECT_EQ(document.dataSize(), 10u);
            EXPECT_EQ(document.chunkCount(), -1) << "the chunks cannot be told behind a record of another layout";
        }
    }
}

TEST_F(Documents, DataInPiecesIsTheWholeData)
{
    const Bytes data = Payload(70001, 7);
    lumpda::Document document(Put("page.pda", FileOfDivisor(4, 100, data)));
    std::vector<uint8_t> pieces;
    std::vector<uint8_t> buffer(999);
    while (size_t got = document.Read(buffer)) pieces.insert(pieces.end(), buffer.begin(), buffer.begin() + got);
    EXPECT_EQ(pieces, data);
    EXPECT_EQ(document.Read(buffer), 0u) << "the end stays the end";
    document.Rewind();
    EXPECT_EQ(document.ReadData(), data);
    EXPECT_EQ(document.ReadPage().data, data);
}

TEST_F(Documents, DataSizeLeavesTheReadPositionWhereItWas)
{
    const Bytes data = Payload(10000, 3);
    lumpda::Document document(Put("page.pda", FileOfDivisor(4, 100, data)));
    std::vector<uint8_t> first(3000);
    ASSERT_EQ(document.Read(first), 3000u);
    EXPECT_EQ(document.dataSize(), 10000u);
    std::vector<uint8_t> rest(10000);
    ASSERT_EQ(document.Read(rest), 7000u);
    EXPECT_TRUE(std::equal(rest.begin(), rest.begin() + 7000, data.begin() + 3000));
}

TEST_F(Documents, EmptyDataReadsAsNothing)
{
    lumpda::Document document(Put("empty.pda", Cat({HeaderRecord({}), EndMarks()})));
    EXPECT_EQ(document.dataSize(), 0u);
    EXPECT_TRUE(document.ReadData().empty());
    std::vector<uint8_t> buffer(10);
    EXPECT_EQ(document.Read(buffer), 0u);
}

struct OpenFailure {
    const char* name;
    const char* file;   // made in the folder; "" for none, "/" for the folder itself
    std::string bytes;
    int32_t status;
    const char* description; // the message after "NAME: "
    int errorNumber;
};

void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.name; }

class Failures : public Documents, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(Failures, SayWhyAndChangeNothing)
{
    const OpenFailure& c = GetParam();
    std::string name = std::string(c.file) == "/" ? dir_.path() : dir_.File(c.file);
    if (!c.bytes.empty()) WriteFile(name, c.bytes);
    const std::vector<std::string> before = FolderEntries(dir_.path());
    try {
        lumpda::Document document(name);
        FAIL() << "opened";
    } catch (const lumpda::Error& e) {
        EXPECT_EQ(e.status(), c.status) << e.what();
        EXPECT_EQ(e.statusName(), lumpda::StatusName(c.status));
        EXPECT_EQ(e.document(), name);
        EXPECT_EQ(e.description(), c.description);
        EXPECT_EQ(e.what(), name + ": " + c.description);
        EXPECT_EQ(e.errorNumber(), c.errorNumber);
    }
    EXPECT_EQ(FolderEntries(dir_.path()), before) << "nothing is created or removed";
}

INSTANTIATE_TEST_SUITE_P(
    Library, Failures,
    ::testing::Values(
        OpenFailure{"missing", "missing.pda", "", ERR_OPEN_FAILED,
                    "no such file (ERR_OPEN_FAILED: No such file or directory)", ENOENT},
        OpenFailure{"folder", "/", "", ERR_OPEN_FAILED,
                    "is a folder, not a document (ERR_OPEN_FAILED: Is a directory)", EISDIR},
        OpenFailure{"not_a_pda", "text.pda", "hello, world\n", ERR_BAD_FORMAT,
                    "not a PDA document (bad record at byte 1; ERR_BAD_FORMAT)", 0},
        OpenFailure{"bad_record_end", "end.pda", "0000000000010240000000004x\n", ERR_BAD_FORMAT,
                    "not a PDA document (bad record at byte 25; ERR_BAD_FORMAT)", 0},
        OpenFailure{"divisor_missing", "short.pda", "00000000000102400000000\n", ERR_BAD_FORMAT,
                    "not a PDA document (bad record at byte 23; ERR_BAD_FORMAT)", 0},
        OpenFailure{"bad_after_skipped", "skipped.pda", "3\n0005abcde\vX\n", ERR_BAD_FORMAT,
                    "not a PDA document (bad record at byte 13; ERR_BAD_FORMAT)", 0},
        OpenFailure{"header_cut_short", "cut.pda", "2000000000001", ERR_SHORT_READ,
                    "the document is cut short (it ends after 13 bytes, inside a record; ERR_SHORT_READ)", 0}),
    [](const ::testing::TestParamInfo<OpenFailure>& c) { return std::string(c.param.name); });

TEST_F(Documents, AnEmptyFileIsNoDocument)
{
    WriteFile(dir_.File("empty.pda"), "");
    try {
        lumpda::Document document(dir_.File("empty.pda"));
        FAIL() << "opened";
    } catch (const lumpda::Error& e) {
        EXPECT_EQ(e.description(), "is empty, not a PDA document (ERR_SHORT_READ)");
    }
    EXPECT_EQ(ReadFile(dir_.File("empty.pda")), "") << "opening for reading never writes";
}

TEST_F(Documents, DamagedDataFailsWhereItIsRead)
{
    Bytes whole = FileOfDivisor(4, 100, Payload(5000));
    Bytes cut(whole.begin(), whole.begin() + 3000);
    lumpda::Document document(Put("cut.pda", cut));
    try {
        document.ReadData();
        FAIL() << "read a cut file";
    } catch (const lumpda::Error& e) {
        EXPECT_EQ(e.status(), ERR_SHORT_READ) << e.what();
        EXPECT_EQ(e.description(), "the document is cut short (it ends after 3000 bytes, inside the page data; "
                                   "ERR_SHORT_READ)");
    }
}

// Run as another user (root reads any file): the open fails naming the system's reason.
TEST_F(Documents, UnreadableFileNamesTheSystemsReason)
{
    constexpr uid_t kNobody = 65534;
    const std::string name = Put("locked.pda", FileOfDivisor(4));
    chmod(name.c_str(), 0);
    if (geteuid() != 0) GTEST_SKIP() << "needs root to open the file as another user";
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
        try {
            lumpda::Document document(name);
            _exit(3);
        } catch (const lumpda::Error& e) {
            _exit(e.status() == ERR_OPEN_FAILED && e.errorNumber() == EACCES ? 0 : 4);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no second user, 3: opened, 4: another status or reason";
}

TEST_F(Documents, FileNamesAndMemoryReadTheSame)
{
    const Bytes bytes = FileOfDivisor(7, 55, Payload(4097, 9));
    lumpda::Document byPath(Put("page.pda", bytes));
    lumpda::Document byFileName("file://" + dir_.File("page.pda"));
    lumpda::Document inMemory = lumpda::Document::FromMemory(bytes, "held.pda");
    EXPECT_EQ(inMemory.name(), "held.pda");
    for (lumpda::Document* d : {&byFileName, &inMemory}) {
        EXPECT_EQ(d->attributes(), byPath.attributes());
        EXPECT_EQ(d->chunkCount(), 3);
        EXPECT_EQ(d->ReadData(), byPath.ReadData());
    }
}

TEST_F(Documents, DamagedMemoryFailsNamingIt)
{
    const Bytes bytes = FileOfDivisor(4);
    try {
        lumpda::Document::FromMemory(std::span(bytes).first(10), "scan in memory");
        FAIL() << "opened";
    } catch (const lumpda::Error& e) {
        EXPECT_STREQ(e.what(), "scan in memory: the document is cut short (it ends after 10 bytes, inside a record; "
                               "ERR_SHORT_READ)");
        EXPECT_EQ(e.document(), "scan in memory");
    }
}

// Documents are independent: several open on one thread at once, each
// reading its own data in turns.
TEST_F(Documents, SeveralOpenAtOnce)
{
    std::vector<lumpda::Document> documents;
    std::vector<Bytes> data;
    for (uint32_t i = 0; i < 4; ++i) {
        data.push_back(Payload(3000 + i * 1000, i + 1));
        documents.emplace_back(Put("page" + std::to_string(i) + ".pda", FileOfDivisor(4, 100, data.back())));
    }
    documents.push_back(lumpda::Document::FromMemory(FileOfDivisor(4, 100, data[0])));
    std::vector<std::vector<uint8_t>> read(documents.size());
    std::vector<uint8_t> buffer(500);
    for (bool more = true; more;) {
        more = false;
        for (size_t i = 0; i < documents.size(); ++i)
            if (size_t got = documents[i].Read(buffer)) {
                read[i].insert(read[i].end(), buffer.begin(), buffer.begin() + got);
                more = true;
            }
    }
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(read[i], data[i]) << i;
    EXPECT_EQ(read[4], data[0]);
    EXPECT_EQ(documents[2].chunkCount(), 3);
}

// Documents on several threads at once, files and memory alike: each thread's
// streams are its own documents'.
TEST_F(Documents, ThreadsReadTheirOwnDocumentsAtOnce)
{
    constexpr int kThreads = 4;
    std::vector<Bytes> data;
    std::vector<std::string> names;
    for (uint32_t i = 0; i < kThreads; ++i) {
        data.push_back(Payload(20000 + i * 999, i + 11));
        names.push_back(Put("thread" + std::to_string(i) + ".pda", FileOfDivisor(4, 100, data.back())));
    }
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const Bytes file = FileOfDivisor(4, 100, data[t]);
            for (int round = 0; round < 10; ++round) {
                lumpda::Document named(names[t]);
                lumpda::Document held = lumpda::Document::FromMemory(file);
                wrong[t] += named.ReadData() != data[t];
                wrong[t] += held.ReadData() != data[t];
                wrong[t] += named.chunkCount() != held.chunkCount();
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

// A document moved from holds nothing: every call says so, none crashes, and
// a document assigned to it makes it usable again.
TEST_F(Documents, MovedFromFailsCleanlyUntilAssigned)
{
    lumpda::Document document(Put("page.pda", FileOfDivisor(6)));
    lumpda::Document taken = std::move(document);
    std::vector<uint8_t> buffer(10);
    const std::vector<std::function<void()>> calls = {
        [&] { document.name(); },      [&] { document.attributes(); }, [&] { document.dataSize(); },
        [&] { document.chunkCount(); }, [&] { document.Read(buffer); }, [&] { document.Rewind(); },
        [&] { document.ReadData(); },  [&] { document.ReadPage(); },   [&] { document.Decode(); },
        [&] { document.Rows(); }};
    for (size_t i = 0; i < calls.size(); ++i) {
        try {
            calls[i]();
            ADD_FAILURE() << "call " << i << " on a moved-from document returned";
        } catch (const lumpda::Error& e) {
            EXPECT_EQ(e.status(), ERR_INVALID_HANDLE) << i;
            EXPECT_STREQ(e.what(), "the Document holds nothing (it was moved from; ERR_INVALID_HANDLE)");
        }
    }
    EXPECT_EQ(taken.attributes().resolution, lumpda::Dpi(200));
    document = lumpda::Document::FromMemory(FileOfDivisor(4));
    EXPECT_EQ(document.dataSize(), 5000u);
}

TEST(ErrorText, NamesDocumentProblemStatusAndReason)
{
    lumpda::Error e(ERR_OPEN_FAILED, "scan.pda", "cannot open the document", "No such file or directory", ENOENT);
    EXPECT_STREQ(e.what(), "scan.pda: cannot open the document (ERR_OPEN_FAILED: No such file or directory)");
    EXPECT_STREQ(lumpda::Error(ERR_BAD_FORMAT, "", "the page data does not decode").what(),
                 "the page data does not decode (ERR_BAD_FORMAT)");
    EXPECT_STREQ(lumpda::Error(ERR_INVALID_PARAMETER, "page.pda", "cannot store 250 dpi", "the nearest is 240").what(),
                 "page.pda: cannot store 250 dpi (the nearest is 240; ERR_INVALID_PARAMETER)");
    EXPECT_EQ(lumpda::StatusName(RU_ERR_RANGE), "RU_ERR_RANGE");
    EXPECT_EQ(lumpda::StatusName(-1), "status -1");
}

TEST(ErrorText, UrlPasswordsAreHidden)
{
    try {
        lumpda::Document document("http://alice:s3cret@127.0.0.1:9/doc.pda");
        FAIL() << "opened";
    } catch (const lumpda::Error& e) {
        EXPECT_EQ(std::string(e.what()).find("s3cret"), std::string::npos) << e.what();
        EXPECT_NE(e.document().find("alice:***@"), std::string::npos) << e.document();
    }
}

} // namespace
