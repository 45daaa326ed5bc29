// Page close: a written page gets its end marks, and the page header record
// takes over every attribute the host changed on the page's tags.
#include "chunks.h"
#include "header_rewrite.h"
#include "page.h"
#include "page_tags.h"
#include "record_io.h"
#include "record_marks.h"

namespace {

constexpr char kPageEndMarks[2] = {kPdaEndOfData, kPdaEndOfPage};

// The marks go just past the page's last chunk, wherever the stream stands.
int32_t WriteEndMarks(PdaInstanceRecord& instance, const PdaPageRecord& page)
{
    int32_t status = PdaSeekExactly(instance, page.dataEnd);
    return status != 0 ? status : PdaWriteBytes(instance, kPageEndMarks, sizeof kPageEndMarks);
}

int32_t FreeAndReport(PdaPageRecord* page, int32_t status)
{
    PdaInstanceRecord& instance = *page->instance;
    PdaPageFree(page);
    return status != 0 ? PdaRecord(instance, status) : 0;
}

} // namespace

extern "C" {

// Finishes and frees the page on every path: 0, or the recorded status.
int32_t LumPdaPageClose(PdaPage page)
{
    if (!page) return ERR_INVALID_HANDLE;
    PdaInstanceRecord& instance = *page->instance;
    if (PdaPageWrites(*page)) {
        int32_t status = WriteEndMarks(instance, *page);
        if (status != 0) return FreeAndReport(page, status);
        instance.pageDone = 1; // the document now holds a complete page
    }
    bool changed = false;
    int32_t status = PdaTakeOverPageTags(*page, instance.header, &changed);
    if (status == 0 && changed) {
        status = PdaRewritePageHeader(instance);
        if (status == 0) instance.pageDone = 1;
    }
    return FreeAndReport(page, status);
}

} // extern "C"
