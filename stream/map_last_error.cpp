/*
 * Folds the platform's last error into the smaller set of driver statuses through one switch, so
 * several causes can share a status and the original code cannot be recovered from the result.
 */
#include "map_last_error.h"

#include "last_error.h"
#include "lumpda_status.h"

int32_t MapLastError(int32_t defaultStatus)
{
    using namespace platform;
    switch (GetLastError()) {
    case kErrorInvalidFunction: return ERR_INVALID_PARAMETER;
    case kErrorFileNotFound:
    case kErrorPathNotFound: return ERR_FILE_NOT_FOUND;
    case kErrorTooManyOpenFiles: return ERR_IO_FAILURE;
    case kErrorAccessDenied: return ERR_ACCESS_DENIED;
    case kErrorInvalidHandle: return ERR_INVALID_HANDLE;
    // Only kErrorOutOfMemory below becomes ERR_NO_MEMORY; this code reports an I/O failure.
    case kErrorNotEnoughMemory: return ERR_IO_FAILURE;
    case kErrorInvalidAccess: return ERR_ACCESS_DENIED;
    case kErrorOutOfMemory: return ERR_NO_MEMORY;
    case kErrorCurrentDirectory: return ERR_IO_FAILURE;
    case kErrorNoMoreFiles: return ERR_FILE_NOT_FOUND;
    case kErrorNotDosDisk: return ERR_IO_FAILURE;
    case kErrorLockViolation: return ERR_LOCK_VIOLATION;
    case kErrorSharingBufferExceeded: return ERR_SHARING_BUFFER_EXCEEDED;
    case kErrorInvalidParameter: return ERR_INVALID_PARAMETER;
    case kErrorBrokenPipe: return ERR_IO_FAILURE;
    case kErrorFilenameExceedsRange: return ERR_IO_FAILURE;
    case kErrorMoreData: return ERR_IO_FAILURE;
    // The caller picks the fallback: ModuleStreamCreate passes ERR_CREATE_FAILED, the other module
    // operations ERR_NOT_SUPPORTED.
    default: return defaultStatus;
    }
}
