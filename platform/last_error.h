// The last-error value of the file and module services, per thread, carrying
// the error codes that the stream layer translates (MapLastError).
#pragma once

#include <cstdint>

namespace platform {

// Error codes, with the values of the service the driver was written against.
enum : uint32_t {
    kErrorSuccess = 0,
    kErrorInvalidFunction = 1,
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorTooManyOpenFiles = 4,
    kErrorAccessDenied = 5,
    kErrorInvalidHandle = 6,
    kErrorNotEnoughMemory = 8,
    kErrorInvalidAccess = 12,
    kErrorOutOfMemory = 14,
    kErrorCurrentDirectory = 16,
    kErrorNoMoreFiles = 18,
    kErrorNotDosDisk = 26,
    kErrorGenFailure = 31, // a device or system failure with no code of its own
    kErrorSharingViolation = 32,
    kErrorLockViolation = 33,
    kErrorSharingBufferExceeded = 36,
    kErrorFileExists = 80,
    kErrorInvalidParameter = 87,
    kErrorBrokenPipe = 109,
    kErrorDiskFull = 112,
    kErrorModNotFound = 126,
    kErrorProcNotFound = 127,
    kErrorNegativeSeek = 131,
    kErrorFilenameExceedsRange = 206,
    kErrorFileTooLarge = 223,
    kErrorMoreData = 234,
};

uint32_t GetLastError();
void SetLastError(uint32_t code);

// Records the error code that stands for an errno value, and returns it.
uint32_t SetLastErrorFromErrno(int errnoValue);

} // namespace platform
