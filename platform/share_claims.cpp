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
    kClaimBytes = 5,
};

// A set of claim bytes, bit b standing for byte b. Neighbouring bytes of a set
// are claimed, or looked at, with one call.
using ClaimSet = unsigned;
constexpr ClaimSet Bit(ClaimByte byte) { return 1u << byte; }

struct Run {
    off_t first;  // claim byte
    off_t length; // 0: no byte left
};

// The first run of neighbouring bytes of set at or after byte from.
Run NextRun(ClaimSet set, off_t from)
{
    while (from < kClaimBytes && !(set & (1u << from))) ++from;
    off_t end = from;
    while (end < kClaimBytes && (set & (1u << end))) ++end;
    return {from, end - from};
}

Run RunAfter(ClaimSet set, Run run) { return NextRun(set, run.first + run.length); }

struct flock ClaimRange(Run run, short type)
{
    struct flock range{};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = kClaimBase + run.first;
    range.l_len = run.length;
    range.l_pid = 0; // required for open-file-description locks
    return range;
}

// File systems that keep no locks leave sharing unenforced rather than
// refusing every file on them.
bool KeepsNoLocks(int error) { return error == EINVAL || error == EOPNOTSUPP || error == ENOSYS; }

// 1 when claimed, 0 when the file system keeps no locks, -1 on failure.
int Claim(int fd, Run run)
{
    struct flock range = ClaimRange(run, F_RDLCK);
    while (fcntl(fd, F_OFD_SETLK, &range) != 0) {
        if (errno == EINTR) continue;
        if (KeepsNoLocks(errno)) return 0;
        // A shared claim meets a conflict only where someone locked a byte
        // exclusively: a foreign locker, seen as a sharing conflict.
        if (errno == EAGAIN || errno == EACCES)
            SetLastError(kErrorSharingViolation);
        else
            SetLastErrorFromErrno(errno);
        return -1;
    }
    return 1;
}

// Claims every byte of set: 1, or the first run's 0 or -1 of Claim.
int ClaimAll(int fd, ClaimSet set)
{
    for (Run run = NextRun(set, 0); run.length > 0; run = RunAfter(set, run)) {
        const int result = Claim(fd, run);
        if (result <= 0) return result;
    }
    return 1;
}

// True when a description other than fd's holds a claim on a byte of set.
bool IsClaimedElsewhere(int fd, ClaimSet set)
{
    for (Run run = NextRun(set, 0); run.length > 0; run = RunAfter(set, run)) {
        struct flock probe = ClaimRange(run, F_WRLCK);
        if (fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) return true;
    }
    return false;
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
    ClaimSet own = Bit(kIsOpen);
    ClaimSet conflicts = 0;
    for (const ShareRule& rule : rules) {
        if (!rule.applies) continue;
        own |= Bit(rule.own);
        conflicts |= Bit(rule.conflict);
    }
    // Claim everything first and look for conflicts after: of two conflicting
    // handles opened at the same moment, each then sees the other.
    const int locks = ClaimAll(fd, own);
    if (locks <= 0) return locks == 0; // 0: the file system keeps no locks
    if (IsClaimedElsewhere(fd, conflicts)) {
        SetLastError(kErrorSharingViolation);
        return false;
    }
    return true;
}

bool IsOpenElsewhere(int fd) { return IsClaimedElsewhere(fd, Bit(kIsOpen)); }

} // namespace platform
