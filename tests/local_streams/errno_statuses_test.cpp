// What a failed system call becomes once the stream layer translates it.
#include <gtest/gtest.h>

#include <cerrno>

#include "last_error.h"
#include "lumpda_status.h"
#include "map_last_error.h"

namespace {

struct ErrnoCase {
    int error;
    int32_t status; // with ERR_READ_FAILED as the default
};

class ErrnoStatuses : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoStatuses, TranslateAtThePointOfFailure)
{
    // MapLastError receives only a default status, so the error has to reach it through the state
    // that SetLastErrorFromErrno leaves behind. The two calls must stay in this order, with
    // nothing between them that could set another last error.
    platform::SetLastErrorFromErrno(GetParam().error);
    EXPECT_EQ(MapLastError(ERR_READ_FAILED), GetParam().status);
}

// Rows that expect ERR_READ_FAILED show the default coming back. Error 0 is one of them: calling
// the translation without a real error still gives a failure status, not success.
INSTANTIATE_TEST_SUITE_P(Errors, ErrnoStatuses,
                         ::testing::Values(ErrnoCase{ENOMEM, ERR_NO_MEMORY}, ErrnoCase{ENOENT, ERR_FILE_NOT_FOUND},
                                           ErrnoCase{ENOTDIR, ERR_FILE_NOT_FOUND}, ErrnoCase{EACCES, ERR_ACCESS_DENIED},
                                           ErrnoCase{EROFS, ERR_ACCESS_DENIED}, ErrnoCase{EMFILE, ERR_IO_FAILURE},
                                           ErrnoCase{ENAMETOOLONG, ERR_IO_FAILURE},
                                           ErrnoCase{ENOLCK, ERR_SHARING_BUFFER_EXCEEDED},
                                           // not in the translation: the caller's default
                                           ErrnoCase{ENOSPC, ERR_READ_FAILED}, ErrnoCase{EWOULDBLOCK, ERR_READ_FAILED},
                                           ErrnoCase{EEXIST, ERR_READ_FAILED}, ErrnoCase{EIO, ERR_READ_FAILED},
                                           ErrnoCase{EINTR, ERR_READ_FAILED}, ErrnoCase{0, ERR_READ_FAILED}),
                         [](const ::testing::TestParamInfo<ErrnoCase>& p) {
                             // The number keeps names unique only while no two rows share an errno
                             // value. ENOENT, which is 2 on Linux, becomes "Errno2".
                             return "Errno" + std::to_string(p.param.error);
                         });

} // namespace
