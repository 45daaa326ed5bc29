/* The PDA file driver: the entry table and its 23 operations.
 *
 * A host obtains the table with LumIFSetup (every operation is also exported
 * under its own name), creates an instance, names a document through the
 * instance's tag list (TAG_DOC_NAME), opens it, opens its one page, moves the
 * page's compressed bytes and closes page, document and instance again.
 * Statuses are 0 or a negative ERR_* code (lumpda_status.h).
 *
 * Every operation refuses a null instance or page with ERR_INVALID_HANDLE and
 * a null pointer it needs with ERR_INVALID_PARAMETER, touching nothing;
 * LumPdaDocTags and LumPdaPageTags then return null. */
#ifndef LUMPDA_H
#define LUMPDA_H

#include <stdint.h>

#include "lumpda_iofns.h"
#include "lumpda_status.h"
#include "lumpda_tags.h"
#include "lumpda_version.h"
#include "ruredori.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(LUMPDA_BUILD)
#define LUMPDA_API __attribute__((visibility("default")))
#else
#define LUMPDA_API
#endif

typedef struct PdaInstanceRecord* PdaInstance;
typedef struct PdaPageRecord* PdaPage;

/* Page open modes: all of the low three bits clear reads, any set writes. */
#define PDA_PAGE_READ  0
#define PDA_PAGE_WRITE 1

LUMPDA_API int32_t LumPdaNew(PdaInstance* out);
LUMPDA_API int32_t LumPdaNew2(PdaInstance* out, TagList tags);
LUMPDA_API int32_t LumPdaFree(PdaInstance instance);
LUMPDA_API int32_t LumPdaError(PdaInstance instance);
/* An open document reads its stream ahead into a buffer of its own (64 KiB),
   which its own writes keep up to date: bytes that another writer changes
   while the document is open may be read as they stood when they were
   buffered, as with stdio or a mapping of the file. */
LUMPDA_API int32_t LumPdaDocOpen(PdaInstance instance);
LUMPDA_API int32_t LumPdaDocClose(PdaInstance instance);
LUMPDA_API TagList LumPdaDocTags(PdaInstance instance);
LUMPDA_API int32_t LumPdaDocPageCount(PdaInstance instance);
LUMPDA_API int32_t LumPdaDocPageCheck(PdaInstance instance, int32_t pageNumber, int32_t* out);
LUMPDA_API int32_t LumPdaDocPageMove(PdaInstance instance, int32_t a, int32_t b, int32_t c);
LUMPDA_API int32_t LumPdaDocPageDelete(PdaInstance instance, int32_t a, int32_t b);
LUMPDA_API int32_t LumPdaPageOpen(PdaInstance instance, PdaPage* out, int32_t pageNumber, int32_t mode);
LUMPDA_API int32_t LumPdaPageReset(PdaPage page);
LUMPDA_API int32_t LumPdaPageClose(PdaPage page);
LUMPDA_API TagList LumPdaPageTags(PdaPage page);
/* Bytes moved, or -1 with the status in LumPdaError. */
LUMPDA_API int32_t LumPdaPageRead(PdaPage page, void* buffer, int32_t count);
LUMPDA_API int32_t LumPdaPageWrite(PdaPage page, const void* buffer, int32_t count);
LUMPDA_API int32_t LumPdaPageGetData(PdaPage page, Tag tag, int32_t index, int32_t fieldType,
                                     int32_t count, void* buffer);
LUMPDA_API int32_t LumPdaGetName(char* text);
LUMPDA_API int32_t LumPdaSetIOFns(PdaInstance instance, const IOFns* table);
LUMPDA_API int32_t LumPdaGetIOFns(PdaInstance instance, IOFns* table);
LUMPDA_API int32_t LumPdaGetFormatCount(int32_t host1, int32_t host2, uint16_t* out);
LUMPDA_API int32_t LumPdaGetFormatName(int32_t host1, int32_t host2, int32_t host3, char* text,
                                       int32_t* out);

/* The entry table, slot by slot in the order LumIFSetup fills it. */
typedef struct LumPdaEntryTable {
    int32_t (*New)(PdaInstance*);
    int32_t (*New2)(PdaInstance*, TagList);
    int32_t (*Free)(PdaInstance);
    int32_t (*Error)(PdaInstance);
    int32_t (*DocOpen)(PdaInstance);
    int32_t (*DocClose)(PdaInstance);
    TagList (*DocTags)(PdaInstance);
    int32_t (*DocPageCount)(PdaInstance);
    int32_t (*DocPageCheck)(PdaInstance, int32_t, int32_t*);
    int32_t (*DocPageMove)(PdaInstance, int32_t, int32_t, int32_t);
    int32_t (*DocPageDelete)(PdaInstance, int32_t, int32_t);
    int32_t (*PageOpen)(PdaInstance, PdaPage*, int32_t, int32_t);
    int32_t (*PageReset)(PdaPage);
    int32_t (*PageClose)(PdaPage);
    TagList (*PageTags)(PdaPage);
    int32_t (*PageRead)(PdaPage, void*, int32_t);
    int32_t (*PageWrite)(PdaPage, const void*, int32_t);
    int32_t (*PageGetData)(PdaPage, Tag, int32_t, int32_t, int32_t, void*);
    int32_t (*GetName)(char*);
    int32_t (*SetIOFns)(PdaInstance, const IOFns*);
    int32_t (*GetIOFns)(PdaInstance, IOFns*);
    int32_t (*GetFormatCount)(int32_t, int32_t, uint16_t*);
    int32_t (*GetFormatName)(int32_t, int32_t, int32_t, char*, int32_t*);
} LumPdaEntryTable;

#define LUMPDA_ENTRY_COUNT 23
#define LUMPDA_SETUP_VALUE 44 /* what LumIFSetup stores through its first argument */

/* Fills the table and stores 44 through the first argument; returns 0. */
LUMPDA_API int32_t LumIFSetup(int32_t* value, LumPdaEntryTable* table);

#ifdef __cplusplus
}
#endif

#endif
