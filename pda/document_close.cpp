// Document close and the questions about the document's one page.
#include "page.h"
#include "record_io.h"

extern "C" {

// Closes every open page, newest first, then the stream. The first failure
// of either is recorded and returned; everything is closed all the same.
int32_t LumPdaDocClose(PdaInstance instance)
{
    if (!instance) return ERR_INVALID_HANDLE;
    int32_t first = 0;
    while (!PdaPageListEmpty(*instance)) {
        int32_t status = LumPdaPageClose(PdaPageOf(instance->pages.next));
        if (first == 0) first = status;
    }
    int32_t status = PdaCloseStream(*instance);
    if (first == 0) first = status;
    if (first != 0) instance->lastStatus = first;
    return first;
}

// A scanned document has its page; a created one only once page close has
// completed it.
int32_t LumPdaDocPageCount(PdaInstance instance)
{
    if (!instance) return ERR_INVALID_HANDLE;
    return (instance->isNew == 0 || instance->pageDone != 0) ? 1 : 0;
}

// The page number is not examined: a document holds one page at most.
int32_t LumPdaDocPageCheck(PdaInstance instance, int32_t, int32_t* value)
{
    if (!instance) return ERR_INVALID_HANDLE;
    if (value) *value = 1;
    return LumPdaDocPageCount(instance);
}

// A one-page document has nothing to move or delete.
int32_t LumPdaDocPageMove(PdaInstance instance, int32_t, int32_t, int32_t) { return instance ? 0 : ERR_INVALID_HANDLE; }
int32_t LumPdaDocPageDelete(PdaInstance instance, int32_t, int32_t) { return instance ? 0 : ERR_INVALID_HANDLE; }

} // extern "C"
