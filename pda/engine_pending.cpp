// The document and page operations until the format engine is in place:
// each refuses with a status, none pretends success.
#include "lumpda.h"

extern "C" {
int32_t LumPdaDocOpen(PdaInstance) { return ERR_NOT_SUPPORTED; }
int32_t LumPdaPageOpen(PdaInstance, PdaPage*, int32_t, int32_t) { return ERR_NOT_SUPPORTED; }
int32_t LumPdaPageReset(PdaPage) { return ERR_NOT_SUPPORTED; }
int32_t LumPdaPageClose(PdaPage) { return ERR_NOT_SUPPORTED; }
TagList LumPdaPageTags(PdaPage) { return nullptr; }
int32_t LumPdaPageRead(PdaPage, void*, int32_t) { return -1; }
int32_t LumPdaPageWrite(PdaPage, const void*, int32_t) { return -1; }
int32_t LumPdaPageGetData(PdaPage, Tag, int32_t, int32_t, int32_t, void*) { return ERR_NOT_SUPPORTED; }
}
