// A host that leaves a mem:// document open when main returns and frees its
// instance only at exit: from an atexit handler ("atexit") or from a static
// object's destructor ("static"), either set up before its first mem:// name.
// There it frees the instance, which closes the stream, opens the document
// once more and reads its page back. Prints "page read back" when all of that
// worked; any failure prints what failed and ends the process with status 1.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lumpda.h"

namespace {

constexpr char kName[] = "mem://exit/page.pda";
constexpr char kPageBytes[] = "bytes of the page";

PdaInstance gOpenDocument = nullptr;

[[noreturn]] void Fail(const char* step, int32_t status)
{
    std::printf("%s: %d\n", step, status);
    std::fflush(stdout);
    _exit(1);
}

PdaInstance OpenDocument()
{
    PdaInstance instance = nullptr;
    if (int32_t status = LumPdaNew(&instance); status != 0) Fail("new instance", status);
    TagSetData(TagListFind(LumPdaDocTags(instance), TAG_DOC_NAME), 0, FIELD_ASCII, sizeof kName, kName);
    if (int32_t status = LumPdaDocOpen(instance); status != 0) Fail("document open", status);
    return instance;
}

void WritePage(PdaInstance instance)
{
    PdaPage page = nullptr;
    if (int32_t status = LumPdaPageOpen(instance, &page, 1, PDA_PAGE_WRITE); status != 0) Fail("page open", status);
    if (LumPdaPageWrite(page, kPageBytes, sizeof kPageBytes) != sizeof kPageBytes)
        Fail("page write", LumPdaError(instance));
    if (int32_t status = LumPdaPageClose(page); status != 0) Fail("page close", status);
}

void ReadPageBack()
{
    PdaInstance instance = OpenDocument();
    PdaPage page = nullptr;
    if (int32_t status = LumPdaPageOpen(instance, &page, 1, PDA_PAGE_READ); status != 0) Fail("page reopen", status);
    char bytes[sizeof kPageBytes + 8] = {};
    if (LumPdaPageRead(page, bytes, sizeof bytes) != sizeof kPageBytes || std::memcmp(bytes, kPageBytes, sizeof kPageBytes))
        Fail("page read", LumPdaError(instance));
    LumPdaPageClose(page);
    LumPdaFree(instance);
}

void FinishAtExit()
{
    if (!gOpenDocument) Fail("no document was left open", 0);
    if (int32_t status = LumPdaFree(gOpenDocument); status != 0) Fail("free", status);
    ReadPageBack();
    std::printf("page read back\n");
    std::fflush(stdout);
}

struct FinishedByDestructor {
    bool armed = false;
    ~FinishedByDestructor()
    {
        if (armed) FinishAtExit();
    }
};
FinishedByDestructor gFinisher; // constructed before main, so destroyed after anything main sets up

} // namespace

int main(int argc, char** argv)
{
    const std::string how = argc == 2 ? argv[1] : "";
    if (how == "atexit") {
        std::atexit(FinishAtExit);
    } else if (how == "static") {
        gFinisher.armed = true;
    } else {
        std::fprintf(stderr, "usage: %s atexit|static\n", argv[0]);
        return 2;
    }
    gOpenDocument = OpenDocument();
    WritePage(gOpenDocument);
    return 0; // the document stays open for the exit
}
