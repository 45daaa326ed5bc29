// LumIFSetup: the driver's one entry point, which hands the host its table.
#include "lumpda.h"

// Fills the caller's table with the driver's functions and sets *value to LUMPDA_SETUP_VALUE; if
// either pointer is null, nothing is written. The initializers are positional, so their order must
// follow the fields of LumPdaEntryTable.
extern "C" int32_t LumIFSetup(int32_t* value, LumPdaEntryTable* table)
{
    if (!value || !table) return ERR_INVALID_PARAMETER;
    *table = LumPdaEntryTable{
        LumPdaNew,         LumPdaNew2,        LumPdaFree,          LumPdaError,
        LumPdaDocOpen,     LumPdaDocClose,    LumPdaDocTags,       LumPdaDocPageCount,
        LumPdaDocPageCheck, LumPdaDocPageMove, LumPdaDocPageDelete, LumPdaPageOpen,
        LumPdaPageReset,   LumPdaPageClose,   LumPdaPageTags,      LumPdaPageRead,
        LumPdaPageWrite,   LumPdaPageGetData, LumPdaGetName,       LumPdaSetIOFns,
        LumPdaGetIOFns,    LumPdaGetFormatCount, LumPdaGetFormatName,
    };
    *value = LUMPDA_SETUP_VALUE;
    return 0;
}
