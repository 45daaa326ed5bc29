// Documents: open by mode and tags, creation that never truncates, the name,
// a second open, close, and the header rewrite over every record form.
#include "engine_test_support.h"
#include "faulty_streams.h"

using namespace PdaBytes;

namespace {

class Document : public EngineTest {};

// The smallest file with a page: a header record with default fields, one chunk of 20 bytes and
// the end marks. Tests also compare against it to prove that a file was left untouched.
const Bytes kPageFile = Cat({HeaderRecord({}), Chunk(Payload(20)), EndMarks()});

struct OpenCase {
    const char* name;
    bool exists;
    int32_t openMode;
    int32_t fileFormat;
    int32_t status;
    // How often each stream function must have been called; 0 means the driver decided without
    // touching the stream.
    int openCalls, createCalls;
    uint32_t createAttributes;
    // -1 when no document is open afterwards, in which case the page count and the format tag are
    // not checked.
    int32_t pageCount;
};

TEST_F(Document, OpenByModeAndTags)
{
    // The high word of the mode decides what is tried: 1 opens and then creates, 3 creates without
    // opening, 2 does neither and 0 only opens. The low word goes to Open. In the last case the
    // file is missing and the format tag is not PDA, so Open runs but Create is never reached.
    const OpenCase cases[] = {
        {"defaults, existing file", true, 0x10002, 0x20000, 0, 1, 0, 0, 1},
        {"defaults, no file: created, never over an existing one", false, 0x10002, 0x20000, 0, 1, 1, IO_CREATE_NEW, 0},
        {"0x30002: no Open, replaced", true, 0x30002, 0x20000, 0, 0, 1, 0, 0},
        {"0x20002: neither", true, 0x20002, 0x20000, ERR_OPEN_FAILED, 0, 0, 0, -1},
        {"2 and no file", false, 2, 0x20000, ERR_FILE_NOT_FOUND, 1, 0, 0, -1},
        {"another format is not created", false, 0x10002, 5, ERR_BAD_FORMAT, 1, 0, 0, -1},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own files and call counts, since the checks below expect exact
        // numbers of calls.
        MemoryStreams::Clear();
        if (c.exists) MemoryStreams::Put("doc", kPageFile);
        PdaHost::Instance host(Memory(), "doc");
        host.SetLong(TAG_OPEN_MODE, c.openMode);
        host.SetLong(TAG_FILE_FORMAT, c.fileFormat);
        EXPECT_EQ(host.Open(), c.status);
        EXPECT_EQ(LumPdaError(host.get()), c.status);
        EXPECT_EQ(MemoryStreams::LastOpen().calls, c.openCalls);
        EXPECT_EQ(MemoryStreams::LastCreate().calls, c.createCalls);
        if (c.openCalls != 0) {
            EXPECT_EQ(MemoryStreams::LastOpen().name, "doc");
            // Only the low 16 bits reach the stream: 0x10002 arrives as 2.
            EXPECT_EQ(MemoryStreams::LastOpen().word, static_cast<uint32_t>(c.openMode & 0xFFFF));
            EXPECT_EQ(MemoryStreams::LastOpen().user, PDA_STREAM_USER_LUMV);
            EXPECT_EQ(MemoryStreams::LastOpen().base, nullptr);
        }
        // IO_CREATE_NEW is expected only after a failed Open; the mode that replaces a file passes
        // 0 instead.
        if (c.createCalls) {
            EXPECT_EQ(MemoryStreams::LastCreate().word, c.createAttributes);
        }
        if (c.pageCount >= 0) {
            EXPECT_EQ(LumPdaDocPageCount(host.get()), c.pageCount);
            int32_t format = 0;
            TagGetLong(TagListFind(LumPdaDocTags(host.get()), TAG_FILE_FORMAT), &format);
            EXPECT_EQ(format, PDA_FORMAT_ID);
        }
        // Close returns 0 in the cases where the open failed as well, so a host may call it either
        // way.
        EXPECT_EQ(LumPdaDocClose(host.get()), 0);
    }
}

TEST_F(Document, AFileThatCannotBeOpenedIsNeverTruncated)
{
    MemoryStreams::Put("doc", kPageFile);
    FaultyStreams::Install(Memory());
    // The failure is something other than a missing file. The default mode still goes on to
    // creation, and as that may not replace an existing file, the caller gets ERR_CREATE_FAILED
    // and not the lock error.
    FaultyStreams::FailCall(IoOp::Open, 1, ERR_LOCK_VIOLATION);
    PdaHost::Instance host(FaultyStreams::Table(), "doc");
    EXPECT_EQ(host.Open(), ERR_CREATE_FAILED);
    EXPECT_EQ(LumPdaError(host.get()), ERR_CREATE_FAILED);
    EXPECT_EQ(MemoryStreams::Get("doc"), kPageFile);
}

TEST_F(Document, StreamUserAndBaseReachOpenAndCreate)
{
    // The test compares addresses, not texts: the driver must pass on the very pointer stored in
    // the tag. No file named doc exists, so a single open reaches both Open and Create.
    static const char base[] = "file:///base/";
    PdaHost::Instance host(Memory(), "doc");
    host.SetLong(TAG_STREAM_USER, 1234);
    TagSetAddress(TagListFind(LumPdaDocTags(host.get()), TAG_STREAM_BASE), base);
    ASSERT_EQ(host.Open(), 0);
    EXPECT_EQ(MemoryStreams::LastOpen().user, 1234);
    EXPECT_EQ(MemoryStreams::LastOpen().base, base);
    EXPECT_EQ(MemoryStreams::LastCreate().user, 1234);
    EXPECT_EQ(MemoryStreams::LastCreate().base, base);
}

TEST_F(Document, ARefusedOptionIsRefusedWithoutRecording)
{
    PdaHost::Instance host(Memory(), "doc");
    // Puts a known error on record first. This mode calls neither Open nor Create, so the call
    // counts are still 0 when the refused option is tested.
    host.SetLong(TAG_OPEN_MODE, 0x20002);
    ASSERT_EQ(host.Open(), ERR_OPEN_FAILED);
    host.SetLong(TAG_OPEN_MODE, 0x10002);
    host.SetLong(TAG_REFUSED_OPTION, 1);
    EXPECT_EQ(host.Open(), ERR_BAD_FORMAT);
    EXPECT_EQ(LumPdaError(host.get()), ERR_OPEN_FAILED) << "the failure before the call";
    EXPECT_EQ(MemoryStreams::LastOpen().calls + MemoryStreams::LastCreate().calls, 0);
    // Setting the option back to 0 is enough; the same instance can then open.
    host.SetLong(TAG_REFUSED_OPTION, 0);
    EXPECT_EQ(host.Open(), 0);
}

TEST_F(Document, TheNameMustBeSetAndFit)
{
    // An unset name, an empty one and one a single character over the limit are all refused before
    // any stream call. Unlike a refused option, this failure is also recorded as the instance's
    // error.
    const struct {
        const char* name;
        std::string value;
        bool set;
    } cases[] = {{"unset", "", false}, {"empty", "", true}, {"261 characters", std::string(261, 'n'), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStreams::Clear();
        // Built by hand because PdaHost::Instance is constructed with a name, and one case needs
        // an instance without one.
        PdaInstance instance = nullptr;
        ASSERT_EQ(LumPdaNew(&instance), 0);
        LumPdaSetIOFns(instance, &Memory());
        // The count includes the terminating zero, so the empty name is set with a count of 1 and
        // the long one with 262.
        if (c.set)
            TagSetData(TagListFind(LumPdaDocTags(instance), TAG_DOC_NAME), 0, FIELD_ASCII,
                       static_cast<int32_t>(c.value.size() + 1), c.value.c_str());
        EXPECT_EQ(LumPdaDocOpen(instance), ERR_INVALID_PARAMETER);
        EXPECT_EQ(LumPdaError(instance), ERR_INVALID_PARAMETER);
        EXPECT_EQ(MemoryStreams::LastOpen().calls + MemoryStreams::LastCreate().calls, 0);
        LumPdaFree(instance);
    }
    // 260 characters fit.
    PdaHost::Instance host(Memory(), std::string(260, 'n'));
    EXPECT_EQ(host.Open(), 0);
    EXPECT_EQ(MemoryStreams::LastOpen().name, std::string(260, 'n'));
}

TEST_F(Document, AListFromNew2WithoutOptionsTakesTheDefaults)
{
    MemoryStreams::Put("doc", kPageFile);
    // The list holds nothing but the name. Open mode, file format and stream user are absent, so
    // the driver has to supply them itself.
    TagList list = nullptr;
    ASSERT_EQ(TagListCreate(&list), 0);
    Tag name = TagCreate(TAG_DOC_NAME, FIELD_ASCII, 0);
    TagSetData(name, 0, FIELD_ASCII, 4, "doc");
    ASSERT_EQ(TagListAdd(list, name), 0);
    PdaInstance instance = nullptr;
    ASSERT_EQ(LumPdaNew2(&instance, list), 0);
    LumPdaSetIOFns(instance, &Memory());
    EXPECT_EQ(LumPdaDocOpen(instance), 0);
    // Without an open mode tag the file is opened for reading and writing.
    EXPECT_EQ(MemoryStreams::LastOpen().word, static_cast<uint32_t>(IO_OPEN_READWRITE));
    EXPECT_EQ(MemoryStreams::LastOpen().user, PDA_STREAM_USER_LUMV);
    EXPECT_EQ(LumPdaDocPageCount(instance), 1);
    // The instance goes first because it works with the list; the list given to LumPdaNew2 remains
    // the caller's to free.
    LumPdaFree(instance);
    TagListFree(list);
}

TEST_F(Document, OneDocumentAtATimeAndEachOpenScansFromTheStart)
{
    // In a the page header comes after another record, while in b it is at the very start. A
    // position kept from a would therefore miss the page in b.
    MemoryStreams::Put("a", Cat({Text("3\n"), EndOfData(), kPageFile}));
    MemoryStreams::Put("b", kPageFile);
    PdaHost::Instance host(Memory(), "a");
    ASSERT_EQ(host.Open(), 0);
    EXPECT_EQ(host.Open(), ERR_OPEN_FAILED) << "a document is open";
    // The refused open must neither replace nor duplicate the stream of the document already open.
    EXPECT_EQ(MemoryStreams::OpenCount(), 1);
    PdaPage page = nullptr;
    ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ), 0);
    char buffer[5];
    // Reads 5 of the 20 bytes and leaves the page open, so closing the document has to discard a
    // read in progress.
    ASSERT_EQ(LumPdaPageRead(page, buffer, 5), 5);
    EXPECT_EQ(LumPdaDocClose(host.get()), 0);
    // Closing with no document open succeeds and does nothing.
    EXPECT_EQ(LumPdaDocClose(host.get()), 0);

    // The name is read from the tag at each open, so changing it is all that is needed to move one
    // instance to another file.
    TagSetData(TagListFind(LumPdaDocTags(host.get()), TAG_DOC_NAME), 0, FIELD_ASCII, 2, "b");
    ASSERT_EQ(host.Open(), 0) << "the second document is scanned from its start";
    ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ), 0);
    int32_t status = -1;
    EXPECT_EQ(PdaHost::ReadToEnd(host.get(), page, 100, &status), Payload(20));
}

TEST_F(Document, CloseReportsTheFirstFailureAndClosesEverything)
{
    MemoryStreams::Put("doc", kPageFile);
    FaultyStreams::Install(Memory());
    PdaHost::Instance host(FaultyStreams::Table(), "doc");
    ASSERT_EQ(host.Open(), 0);
    PdaPage older = nullptr, newer = nullptr;
    // The same page may be open more than once, and each handle has its own attributes.
    ASSERT_EQ(LumPdaPageOpen(host.get(), &older, 1, PDA_PAGE_READ), 0);
    ASSERT_EQ(LumPdaPageOpen(host.get(), &newer, 1, PDA_PAGE_READ), 0);
    // Both closes fail, each in its own way: the newest page is closed first.
    PdaHost::SetPageLong(newer, TAG_IMAGE_WIDTH, -1);
    // With a bad width on both pages and a failing stream Close, three things go wrong in one
    // call. The result must be the newer page's ERR_INVALID_PARAMETER, and the stream must be
    // closed all the same.
    PdaHost::SetPageLong(older, TAG_IMAGE_WIDTH, 25000);
    FaultyStreams::FailCall(IoOp::Close, 1, ERR_CLOSE_FAILED);
    EXPECT_EQ(LumPdaDocClose(host.get()), ERR_INVALID_PARAMETER);
    EXPECT_EQ(LumPdaError(host.get()), ERR_INVALID_PARAMETER);
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Close), 1);
    EXPECT_EQ(LumPdaDocClose(host.get()), 0);
    EXPECT_EQ(FaultyStreams::Calls(IoOp::Close), 1) << "a second close makes no Close call";

    // With the pages fine, the failing Close is what close reports.
    ASSERT_EQ(host.Open(), 0);
    // The call count carries on from the first document, whose Close was call 1, so this one is
    // call 2.
    FaultyStreams::FailCall(IoOp::Close, 2, ERR_CLOSE_FAILED);
    EXPECT_EQ(LumPdaDocClose(host.get()), ERR_CLOSE_FAILED);
    EXPECT_EQ(LumPdaError(host.get()), ERR_CLOSE_FAILED);
}

TEST_F(Document, FreeClosesOpenPagesAndTheStream)
{
    MemoryStreams::Put("doc", kPageFile);
    {
        PdaHost::Instance host(Memory(), "doc");
        ASSERT_EQ(host.Open(), 0);
        PdaPage page = nullptr;
        // The one variable is reused for three opens and no page is closed, so the handles are
        // lost to the test and only Free can finish them.
        ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ), 0);
        ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_WRITE), 0);
        ASSERT_EQ(LumPdaPageWrite(page, "new", 3), 3);
        PdaHost::SetPageLong(page, TAG_IMAGE_LENGTH, 5);
        ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ), 0);
    }
    // The written page was finished by Free; the pages opened for reading wrote nothing back.
    Bytes file = MemoryStreams::Get("doc");
    PageHeaderFields length5;
    // The default record has a divisor of 4, so a length of 5 pixels is stored as 5 * 4 = 20
    // units.
    length5.lengthUnits = 20;
    Bytes expected = Cat({HeaderRecord(length5), Chunk(Text("new")), EndMarks()});
    // Compares only the start of the file. The new page has 3 bytes of data where the old one had
    // 20, so old bytes may follow the new end marks.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin()));
}

TEST_F(Document, PageCheckMoveAndDelete)
{
    MemoryStreams::Put("doc", kPageFile);
    PdaHost::Instance host(Memory(), "doc");
    ASSERT_EQ(host.Open(), 0);
    int32_t value = 0;
    // The page number is not checked against the page count: asking for page 7 gives the same
    // answer as asking for page 1.
    EXPECT_EQ(LumPdaDocPageCheck(host.get(), 7, &value), 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(LumPdaDocPageCheck(host.get(), 1, nullptr), 1);
    // Move and delete report success but change nothing, as the page count and the file contents
    // below show.
    EXPECT_EQ(LumPdaDocPageMove(host.get(), 1, 2, 3), 0);
    EXPECT_EQ(LumPdaDocPageDelete(host.get(), 1, 2), 0);
    EXPECT_EQ(LumPdaDocPageCount(host.get()), 1);
    // Closed before the comparison, so that anything the driver might still write on closing would
    // be noticed.
    LumPdaDocClose(host.get());
    EXPECT_EQ(MemoryStreams::Get("doc"), kPageFile);
}

struct RewriteCase {
    const char* name;
    Bytes header; // the record as another program wrote it
    // The width in pixels expected after the rewrite, when the resolution and with it the divisor
    // have changed.
    int32_t width;
};

TEST_F(Document, TheHeaderRewriteKeepsEveryRecordFormReadable)
{
    // 10368 units at divisor 6 are 1728 pixels, and 1200 / 6 gives 200 dots per inch. The two
    // records without digits have no stored width and read as 2560.
    PageHeaderFields g4{2, 0, 0, 10368, 13200, 6, 0};
    const Bytes data = Payload(3000);
    const Bytes record = HeaderRecord(g4);
    // The forms differ in the room they offer. The shortest record is two bytes with chunk data
    // directly behind it, so the new attributes cannot simply be written over it without harming
    // the page data.
    const RewriteCase cases[] = {
        {"26 bytes", record, 1728},
        {"25 digits", LongHeaderRecord(g4, 25), 1728},
        {"59 digits", LongHeaderRecord(g4, 59), 1728},
        {"with a field", Cat({Bytes(record.begin(), record.end() - 1), Field(Payload(40)), Text("\n")}), 1728},
        {"with a field of 3000", Cat({Bytes(record.begin(), record.end() - 1), Field(Payload(3000)), Text("\n")}),
         1728},
        {"empty digit run", Text("2\n"), 2560},
        {"empty digit run with a field", Cat({Text("2"), Field(Text("abc")), Text("\n")}), 2560},
    };
    // A record that is not a page, with data of its own, comes first. The scan must pass over it,
    // and the rewrite must go to the page header's position and not to the start of the file.
    const Bytes skipped = Cat({Text("3\n"), Chunk(Text("front")), EndOfData()});
    for (const RewriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStreams::Clear();
        // The text after the end marks gives the file a tail that does not belong to the page.
        MemoryStreams::Put("doc", Cat({skipped, c.header, Chunks(data, 1000), EndMarks(), Text("trailing")}));
        {
            // The inner scope frees this host before the second one opens the file, so the checks
            // below see what was stored and not what an instance remembers.
            PdaHost::Instance host(Memory(), "doc");
            ASSERT_EQ(host.Open(), 0);
            PdaPage page = nullptr;
            ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ), 0);
            PdaHost::SetPageLong(page, TAG_IMAGE_LENGTH, 99);
            PdaHost::SetPageLong(page, TAG_COMPRESSION, 3);
            // 400 dpi changes the divisor from 6 to 1200 / 400 = 3, so the width has to be
            // converted: 1728 pixels become 1728 * 3 = 5184 units.
            PdaHost::SetPageRational(page, TAG_X_RESOLUTION, 400, 1);
            ASSERT_EQ(LumPdaPageClose(page), 0);
        }
        PdaHost::Instance host(Memory(), "doc");
        ASSERT_EQ(host.Open(), 0);
        PdaPage page = nullptr;
        ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ), 0);
        PdaHost::Attributes a = PdaHost::GetAttributes(page);
        EXPECT_EQ(a.length, 99);
        EXPECT_EQ(a.compression, 3);
        EXPECT_EQ(a.xResolution, 400u);
        EXPECT_EQ(a.width, c.width) << "pixel counts are kept at the new divisor";
        int32_t status = -1;
        // The page data must come back whole, whatever the size of the record that was written in
        // front of it.
        EXPECT_EQ(PdaHost::ReadToEnd(host.get(), page, 777, &status), data);
        EXPECT_EQ(status, 0);
        Bytes file = MemoryStreams::Get("doc");
        EXPECT_TRUE(std::equal(skipped.begin(), skipped.end(), file.begin()));
        LumPdaPageClose(page);
    }
}

// Whole dots per inch do not tell every divisor apart (1200 / 49 and 1200 / 50
// are both 24 dpi; 93 to 99 all give 12): a page whose resolution is left as
// read keeps the divisor of its record when another attribute changes.
TEST_F(Document, ARewriteKeepsTheDivisorTheResolutionWasReadWith)
{
    for (int divisor = 1; divisor <= 99; ++divisor) {
        SCOPED_TRACE("divisor " + std::to_string(divisor));
        PageHeaderFields fields;
        // Multiples of the divisor, so each round has exactly 100 by 50 pixels and no rounding can
        // hide a wrong divisor.
        fields.widthUnits = 100 * divisor;
        fields.lengthUnits = 50 * divisor;
        fields.divisor = divisor;
        MemoryStreams::Clear();
        MemoryStreams::Put("doc", Cat({HeaderRecord(fields), Chunk(Payload(20)), EndMarks()}));
        PdaHost::Instance host(Memory(), "doc");
        ASSERT_EQ(host.Open(), 0);
        PdaPage page = nullptr;
        ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ), 0);
        // Any changed attribute makes the close rewrite the record; the resolution is deliberately
        // not touched.
        PdaHost::SetPageLong(page, TAG_X_POSITION, 3);
        ASSERT_EQ(LumPdaPageClose(page), 0);
        // At divisor 49 the position must be stored as 3 * 49 = 147. A divisor worked out again
        // from 24 dpi would be 1200 / 24 = 50 and give 150.
        fields.xUnits = 3 * divisor;
        const Bytes record = HeaderRecord(fields);
        // The host is still open here: closing the page is enough to get the record into the file.
        const Bytes file = MemoryStreams::Get("doc");
        ASSERT_GE(file.size(), record.size());
        EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<long>(record.size())), record);
    }
}

// A host writing a page may name a divisor that whole dots per inch cannot
// (TAG_PDA_DIVISOR beside XResolution 30 for 1200 / 39): the record stores
// it. One that does not agree with the resolution fails the close, and a
// page without the tag stores 1200 / XResolution as ever.
TEST_F(Document, AWrittenPageStoresTheDivisorItsHostNames)
{
    // A divisor agrees when 1200 divided by it, without the fraction, is the resolution: 1200 / 39
    // gives 30 and 1200 / 99 gives 12. So 39 fails at 300 dpi. 100 is refused although 1200 / 100
    // is 12, since 99 is the largest divisor accepted.
    struct Case {
        int32_t divisorTag; // 0: no tag
        uint32_t dpi;
        int32_t closeStatus;
        int stored;
    } const cases[] = {{39, 30, 0, 39}, {99, 12, 0, 99}, {40, 30, 0, 40}, {0, 30, 0, 40},
                       {39, 300, ERR_INVALID_PARAMETER, 0}, {100, 12, ERR_INVALID_PARAMETER, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("divisor tag " + std::to_string(c.divisorTag) + " at " + std::to_string(c.dpi) + " dpi");
        MemoryStreams::Clear();
        PdaHost::Instance host(Memory(), "doc");
        ASSERT_EQ(host.Open(), 0);
        PdaPage page = nullptr;
        ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_WRITE), 0);
        PdaHost::SetPageLong(page, TAG_IMAGE_WIDTH, 10);
        PdaHost::SetPageRational(page, TAG_X_RESOLUTION, c.dpi, 1);
        // The tag is added only when a case names a divisor, because the case without one is about
        // a missing tag and not about a tag holding 0.
        if (c.divisorTag) {
            Tag tag = TagCreate(TAG_PDA_DIVISOR, FIELD_LONG, 0);
            ASSERT_EQ(TagListAdd(LumPdaPageTags(page), tag), 0);
            TagSetLong(tag, c.divisorTag);
        }
        ASSERT_EQ(LumPdaPageWrite(page, "abc", 3), 3);
        EXPECT_EQ(LumPdaPageClose(page), c.closeStatus);
        // Nothing is checked in the file after a refused close.
        if (c.closeStatus != 0) continue;
        PageHeaderFields fields;
        // The same 10 pixels take 390 units at divisor 39 and 400 at divisor 40, so the stored
        // divisor shows in two fields.
        fields.widthUnits = 10 * c.stored;
        fields.divisor = c.stored;
        const Bytes expected = Cat({HeaderRecord(fields), Chunk(Text("abc")), EndMarks()});
        const Bytes file = MemoryStreams::Get("doc");
        // The size is tested first because std::equal reads as many bytes from the file as
        // expected holds.
        EXPECT_TRUE(file.size() >= expected.size() && std::equal(expected.begin(), expected.end(), file.begin()));
    }
}

TEST_F(Document, AReadPageClosedAfterAWrittenOneWritesNoOldAttributesBack)
{
    MemoryStreams::Put("doc", kPageFile);
    {
        PdaHost::Instance host(Memory(), "doc");
        ASSERT_EQ(host.Open(), 0);
        PdaPage reading = nullptr, writing = nullptr;
        ASSERT_EQ(LumPdaPageOpen(host.get(), &reading, 1, PDA_PAGE_READ), 0);
        // Both handles refer to the same page, and the reading one took its attributes from the
        // record as it was before this open.
        ASSERT_EQ(LumPdaPageOpen(host.get(), &writing, 1, PDA_PAGE_WRITE), 0);
        PdaHost::SetPageLong(writing, TAG_IMAGE_WIDTH, 100);
        ASSERT_EQ(LumPdaPageWrite(writing, "w", 1), 1);
        ASSERT_EQ(LumPdaPageClose(writing), 0);
        // The order matters: the reader closes last with an outdated width. It must not take the
        // difference from the new record for a change made by the host.
        ASSERT_EQ(LumPdaPageClose(reading), 0);
    }
    // A new instance has to read the width from the file.
    PdaHost::Instance host(Memory(), "doc");
    ASSERT_EQ(host.Open(), 0);
    PdaPage page = nullptr;
    ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ), 0);
    EXPECT_EQ(PdaHost::PageLong(page, TAG_IMAGE_WIDTH), 100);
    LumPdaPageClose(page);
}

TEST_F(Document, AFailedPageOpenLeavesTheHeaderAsItWas)
{
    // 2400 units at divisor 4 are 600 pixels. Both this width and the compression differ from what
    // a fresh page would be likely to carry, so a header replaced too early would be noticed.
    PageHeaderFields g3{1, 0, 0, 2400, 4800, 4, 0};
    MemoryStreams::Put("doc", Cat({HeaderRecord(g3), EndMarks()}));
    FaultyStreams::Install(Memory());
    PdaHost::Instance host(FaultyStreams::Table(), "doc");
    ASSERT_EQ(host.Open(), 0);
    // Opening a page for writing already writes to the stream, so the failure comes back from
    // LumPdaPageOpen and not from a later write.
    FaultyStreams::FailCall(IoOp::Write, 1, ERR_ACCESS_DENIED);
    PdaPage page = nullptr;
    EXPECT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_WRITE), ERR_ACCESS_DENIED);
    EXPECT_EQ(LumPdaError(host.get()), ERR_ACCESS_DENIED);
    // Uses the same open document, so this checks the header the instance holds as well as the one
    // in the file.
    ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ), 0);
    EXPECT_EQ(PdaHost::PageLong(page, TAG_COMPRESSION), 3);
    EXPECT_EQ(PdaHost::PageLong(page, TAG_IMAGE_WIDTH), 600);
    LumPdaPageClose(page);
}

TEST_F(Document, EmptySlotsOfAHostTableAreRefusedNotCalled)
{
    MemoryStreams::Put("doc", kPageFile);
    const struct {
        const char* name;
        // Clears slots in a copy of the working table; the lambdas capture nothing and so convert
        // to plain function pointers.
        void (*empty)(IOFns&);
        int32_t openMode;
        int32_t status;
    } cases[] = {
        {"no Open, no creation", [](IOFns& t) { t.Open = nullptr; }, 2, ERR_NOT_SUPPORTED},
        {"no Open, no Create", [](IOFns& t) { t.Open = t.Create = nullptr; }, 0x10002, ERR_NOT_SUPPORTED},
        {"no Read", [](IOFns& t) { t.Read = nullptr; }, 0x10002, ERR_NOT_SUPPORTED},
        {"no Seek", [](IOFns& t) { t.Seek = nullptr; }, 0x10002, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IOFns table = Memory();
        c.empty(table);
        PdaHost::Instance host(table, "doc");
        host.SetLong(TAG_OPEN_MODE, c.openMode);
        EXPECT_EQ(host.Open(), c.status);
        LumPdaDocClose(host.get());
    }
    // Without Seek, Write or Close, page operations and close refuse too.
    IOFns table = Memory();
    table.Write = nullptr;
    PdaHost::Instance host(table, "doc");
    // An empty Write slot does not prevent opening; it matters once a page is opened for writing.
    ASSERT_EQ(host.Open(), 0);
    PdaPage page = nullptr;
    EXPECT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_WRITE), ERR_NOT_SUPPORTED);
    table = Memory();
    table.Close = nullptr;
    table.Seek = nullptr;
    // Exchanges the table while the document is open. Write is available again, so the next
    // refusal can only come from the missing Seek.
    LumPdaSetIOFns(host.get(), &table);
    // The scan read ahead past the page header record: writing it again needs the stream moved back.
    EXPECT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_WRITE), ERR_SEEK_FAILED);
    EXPECT_EQ(LumPdaError(host.get()), ERR_SEEK_FAILED);
    // Neither refused page open may have written part of a header.
    EXPECT_EQ(MemoryStreams::Get("doc"), kPageFile);
    EXPECT_EQ(LumPdaDocClose(host.get()), ERR_NOT_SUPPORTED);
    MemoryStreams::Clear(); // the stream the empty Close slot could not close
}

} // namespace
