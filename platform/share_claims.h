// Share modes between file handles, kept where every handle of this library
// sees them: in this process and in every other one.
//
// Each open handle claims bytes of a reserved range far beyond any data that
// the driver addresses, with shared open-file-description locks: "is open",
// "has read access", "has write access", "denies read", "denies write". A new
// handle first claims its own bytes and then looks for a claim of another
// handle that it conflicts with. Two conflicting openings that race both see
// each other and both fail; two that do not conflict never fail. The claims
// go with the descriptor's open file description when it is closed.
#pragma once

#include <cstdint>

namespace platform {

// Claims the bytes of a handle with this access and share mode on fd, which
// must be open for reading. False with the last error set
// (ERROR_SHARING_VIOLATION on a conflict); the claims made are then left to
// the closing of fd. A file system that keeps no locks enforces no sharing.
bool ClaimShareMode(int fd, uint32_t access, uint32_t share);

// True when a handle other than fd's has the file open; false when none has
// or when the file system keeps no locks.
bool IsOpenElsewhere(int fd);

} // namespace platform
