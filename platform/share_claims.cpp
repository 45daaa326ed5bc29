#include "share_claims.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>

#include "file.h"
#include "last_error.h"

namespace platform {

namespace {

// The claim bytes lie at the top of the offset range, where no handle's data
// can reach (positions stop at 2^31-1).
constexpr off_t kClaimBase = INT64_MAX - 8;
enum ClaimByte : off_t {
    kIsOpen = 0,
    kHasRead = 1,
    kHasWrite = 2,
    kDeniesRead = 3,
    kDeniesWrite = 4,
};

struct flock ClaimRange(ClaimByte byte, short type)
{
    struct flock range{};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = kClaimBase + byte;
    range.l_len = 1;
    range.l_pid = 0; // required for open-file-description locks
    return range;
}

// File systems that keep no locks leave sharing unenforced rather than
// refusing every file on them.
bool KeepsNoLocks(int error) { return error == EINVAL || error == EOPNOTSUPP || error == ENOSYS; }

// 1 when claimed, 0 when the file system keeps no locks, -1 on failure.
int Claim(int fd, ClaimByte byte)
{
    struct flock range = ClaimRange(byte, F_RDLCK);
    while (fcntl(fd, F_OFD_SETLK, &range) != 0) {
        if (errno == EINTR) continue;
        if (KeepsNoLocks(errno)) return 0;
        // A shared claim meets a conflict only where someone locked the byte
        // exclusively: a foreign locker, seen as a sharing conflict.
        if (errno == EAGAIN || errno == EACCES)
            SetLastError(kErrorSharingViolation);
        else
            SetLastErrorFromErrno(errno);
        return -1;
    }
    return 1;
}

// True when a description other than fd's holds a claim on the byte.
bool IsClaimedElsewhere(int fd, ClaimByte byte)
{
    struct flock probe = ClaimRange(byte, F_WRLCK);
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;
    return probe.l_type != F_UNLCK;
}

struct ShareRule {
    bool applies;       // this handle has the access, or denies it
    ClaimByte own;      // the byte it claims for that
    ClaimByte conflict; // a claim of another handle that refuses it
};

} // namespace

bool ClaimShareMode(int fd, uint32_t access, uint32_t share)
{
    const ShareRule rules[] = {
        {(access & kGenericRead) != 0, kHasRead, kDeniesRead},
        {(access & kGenericWrite) != 0, kHasWrite, kDeniesWrite},
        {(share & kFileShareRead) == 0, kDeniesRead, kHasRead},
        {(share & kFileShareWrite) == 0, kDeniesWrite, kHasWrite},
    };
    // Claim everything first and look for conflicts after: of two conflicting
    // handles opened at the same moment, each then sees the other.
    const int locks = Claim(fd, kIsOpen);
    if (locks < 0) return false;
    if (locks == 0) return true;
    for (const ShareRule& rule : rules)
        if (rule.applies && Claim(fd, rule.own) < 0) return false;
    for (const ShareRule& rule : rules) {
        if (rule.applies && IsClaimedElsewhere(fd, rule.conflict)) {
            SetLastError(kErrorSharingViolation);
            return false;
        }
    }
    return true;
}

bool IsOpenElsewhere(int fd) { return IsClaimedElsewhere(fd, kIsOpen); }

} // namespace platform
