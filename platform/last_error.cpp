#include "last_error.h"

#include <cerrno>

namespace platform {

namespace {
thread_local uint32_t tLastError = kErrorSuccess;

uint32_t ErrorForErrno(int e)
{
    switch (e) {
    case 0: return kErrorSuccess;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS: return kErrorAccessDenied;
    case EBADF: return kErrorInvalidHandle;
    // Not the general "not enough memory" code, which the stream layer reads
    // as a general failure: memory the system refused is ERR_NO_MEMORY.
    case ENOMEM: return kErrorOutOfMemory;
    case EEXIST: return kErrorFileExists;
    case EINVAL:
    case EOVERFLOW:
    case ESPIPE: return kErrorInvalidParameter;
    case EPIPE: return kErrorBrokenPipe;
    case ENOSPC:
    case EDQUOT: return kErrorDiskFull;
    case ENAMETOOLONG: return kErrorFilenameExceedsRange;
    case EFBIG: return kErrorFileTooLarge;
    case ENOLCK: return kErrorSharingBufferExceeded;
    case ENXIO: return kErrorFileNotFound;
    case ELOOP: return kErrorPathNotFound;
    case EWOULDBLOCK: return kErrorSharingViolation;
    case EISDIR: return kErrorAccessDenied;
    // Any other failure (EIO, for one) is a general one, outside the
    // translation: the caller's status for the failed step stands.
    default: return kErrorGenFailure;
    }
}
} // namespace

uint32_t GetLastError() { return tLastError; }
void SetLastError(uint32_t code) { tLastError = code; }

uint32_t SetLastErrorFromErrno(int errnoValue)
{
    tLastError = ErrorForErrno(errnoValue);
    return tLastError;
}

} // namespace platform
