#include "file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <new>

#include "last_error.h"
#include "share_claims.h"

namespace platform {

struct File {
    int fd; // may allow more than access: CREATE_ALWAYS writes to empty a file
    uint32_t access; // what the handle's transfers may do
    int64_t position; // the descriptor's offset, which no one else moves
    bool regular;     // a regular file: a read that comes back short met its end
};

struct FileLink {
    int pathFd; // O_PATH: names the file, grants nothing, claims nothing
};

namespace {

constexpr mode_t kNewFileMode = 0666;     // less the umask, as for any new file
constexpr mode_t kReadonlyFileMode = 0444;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr size_t kMostOneReadMoves = 0x7ffff000; // Linux moves no more in one call

bool Fail(uint32_t code)
{
    SetLastError(code);
    return false;
}

bool FailFromErrno()
{
    SetLastErrorFromErrno(errno);
    return false;
}

uint32_t FailPosition(uint32_t code)
{
    SetLastError(code);
    return kInvalidSetFilePointer;
}

// Every descriptor can be read, so that it can hold its share claims; the
// handle's own access decides which transfers it allows.
int OpenFlags(uint32_t access)
{
    const int direction = (access & kGenericWrite) ? O_RDWR : O_RDONLY;
    // Non-blocking so that a FIFO cannot hang the open; cleared afterwards
    // wherever it would change a transfer.
    return direction | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
}

bool IsReadonly(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & kWriteBits) == 0; }

// The refusals of the Win32 service that POSIX does not make: folders, files
// without write bits opened for writing or to be overwritten, and files whose
// positions do not fit a handle's 32 bits.
bool CheckOpenable(const struct stat& st, uint32_t access, bool overwrite)
{
    if (S_ISDIR(st.st_mode)) return Fail(kErrorAccessDenied);
    if ((access & kGenericWrite || overwrite) && IsReadonly(st)) return Fail(kErrorAccessDenied);
    if (!overwrite && S_ISREG(st.st_mode) && st.st_size > kMaxFilePosition) return Fail(kErrorFileTooLarge);
    return true;
}

// The open's non-blocking flag only matters to files that are not regular
// (a FIFO, a device); Linux ignores it on a regular file, which keeps it.
bool ClearNonBlocking(int fd, const struct stat& st)
{
    if (S_ISREG(st.st_mode)) return true;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return FailFromErrno();
    return true;
}

// CREATE_ALWAYS over an existing file: empty it, and take on the read-only
// attribute when it is asked for.
bool Overwrite(int fd, const struct stat& st, uint32_t attributes)
{
    if (!S_ISREG(st.st_mode)) return true; // a device has nothing to empty
    if (ftruncate(fd, 0) != 0) return FailFromErrno();
    if ((attributes & kFileAttributeReadonly) && fchmod(fd, st.st_mode & ~kWriteBits & 07777) != 0)
        return FailFromErrno();
    return true;
}

// The name under which the kernel reopens what a descriptor has open.
struct ProcFdPath {
    char text[32];
    explicit ProcFdPath(int fd) { std::snprintf(text, sizeof text, "/proc/self/fd/%d", fd); }
};

// What a creation made: whether the file is new, and the name that removes it
// again should the opening fail after all.
struct Creation {
    bool created = false;
    const char* name = nullptr; // null: none known
    char linkedName[PATH_MAX];

    void MadeAt(const char* path)
    {
        created = true;
        name = path;
    }
    // A file made through a symbolic link goes by the name the system knows
    // the descriptor's file by.
    void MadeThrough(int fd)
    {
        created = true;
        const ssize_t length = readlink(ProcFdPath(fd).text, linkedName, sizeof linkedName - 1);
        if (length <= 0) return;
        linkedName[length] = '\0';
        name = linkedName;
    }
};

// The descriptor for a disposition, and what it made. CREATE_ALWAYS opens an
// existing file for writing whatever the access, since it empties it.
int OpenForDisposition(const char* path, uint32_t access, uint32_t disposition, uint32_t attributes,
                       Creation* creation)
{
    const int flags = OpenFlags(access);
    const int overwriting = OpenFlags(access | kGenericWrite);
    const mode_t mode = (attributes & kFileAttributeReadonly) ? kReadonlyFileMode : kNewFileMode;
    if (disposition == kOpenExisting) return open(path, flags);
    // Creating exclusively first tells a new file from an existing one, which
    // CREATE_ALWAYS must check before it empties it.
    int fd = open(path, flags | O_CREAT | O_EXCL, mode);
    if (fd >= 0) {
        creation->MadeAt(path);
        return fd;
    }
    if (errno != EEXIST || disposition == kCreateNew) return -1;
    fd = open(path, overwriting);
    if (fd >= 0 || errno != ENOENT) return fd;
    // The name stands but names no file: a symbolic link to a file that is
    // not there yet, or a file removed in between. An ordinary creating open
    // makes it, following the link under the system's own rules for links; a
    // folder that is missing ends the creation. (A file that appears in
    // between is opened as one made here, not emptied.)
    fd = open(path, overwriting | O_CREAT, mode);
    if (fd >= 0) creation->MadeThrough(fd);
    return fd;
}

bool IsKnownDisposition(uint32_t disposition)
{
    return disposition == kCreateNew || disposition == kCreateAlways || disposition == kOpenExisting;
}

File* NewFile(int fd, uint32_t access, const struct stat& st)
{
    File* file = new (std::nothrow) File{fd, access, 0, S_ISREG(st.st_mode)};
    if (!file) SetLastError(kErrorOutOfMemory);
    return file;
}

// The steps every opening takes once it has a descriptor; closes it on failure.
File* FinishOpen(int fd, uint32_t access, uint32_t share, bool created, uint32_t disposition,
                 uint32_t attributes)
{
    const bool overwrite = !created && disposition == kCreateAlways;
    struct stat st{};
    File* file = nullptr;
    if (fstat(fd, &st) != 0)
        SetLastErrorFromErrno(errno);
    else if (CheckOpenable(st, access, overwrite) && ClearNonBlocking(fd, st) && ClaimShareMode(fd, access, share) &&
             (!overwrite || Overwrite(fd, st, attributes)))
        file = NewFile(fd, access, st);
    if (!file) {
        const uint32_t error = GetLastError();
        close(fd);
        SetLastError(error);
    }
    return file;
}

// One lseek finds the end and moves there; a target beyond what a handle
// addresses puts the descriptor back where the handle stands.
uint32_t SeekFromEnd(File* file, int32_t distance)
{
    const off_t target = lseek(file->fd, distance, SEEK_END);
    if (target < 0) return FailPosition(errno == EINVAL ? kErrorNegativeSeek : SetLastErrorFromErrno(errno));
    if (target > kMaxFilePosition) {
        lseek(file->fd, file->position, SEEK_SET); // back to a place it stood at: cannot fail
        return FailPosition(kErrorFileTooLarge);
    }
    file->position = target;
    return static_cast<uint32_t>(target);
}

bool CheckTransfer(const File* file, const void* buffer, uint32_t count, uint32_t direction)
{
    if (!file) return Fail(kErrorInvalidHandle);
    if (!buffer && count > 0) return Fail(kErrorInvalidParameter);
    if (!(file->access & direction)) return Fail(kErrorAccessDenied);
    return true;
}

} // namespace

File* CreateFile(const char* path, uint32_t access, uint32_t share, uint32_t disposition, uint32_t attributes)
{
    if (!path || !IsKnownDisposition(disposition)) {
        SetLastError(kErrorInvalidParameter);
        return nullptr;
    }
    Creation creation;
    const int fd = OpenForDisposition(path, access, disposition, attributes, &creation);
    if (fd < 0) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    File* file = FinishOpen(fd, access, share, creation.created, disposition, attributes);
    if (!file && creation.name) {
        const uint32_t error = GetLastError();
        unlink(creation.name); // a failed creation leaves nothing behind
        SetLastError(error);
    }
    return file;
}

bool ReadFile(File* file, void* buffer, uint32_t count, uint32_t* moved)
{
    *moved = 0;
    if (!CheckTransfer(file, buffer, count, kGenericRead)) return false;
    // Never past the last position a handle addresses.
    const int64_t room = kMaxFilePosition - file->position;
    const uint32_t wanted = room < count ? static_cast<uint32_t>(room) : count;
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (*moved < wanted) {
        const size_t asked = wanted - *moved;
        const ssize_t n = read(file->fd, bytes + *moved, asked);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastErrorFromErrno(errno);
            if (*moved > 0) break; // deliver what came; the fault shows on the next read
            return false;
        }
        *moved += static_cast<uint32_t>(n);
        file->position += n;
        // A regular file reads short only at its end (or past the most one
        // read(2) moves): asking again would only hear 0.
        if (file->regular && static_cast<size_t>(n) < asked && asked <= kMostOneReadMoves) break;
    }
    return true;
}

bool WriteFile(File* file, const void* buffer, uint32_t count, uint32_t* moved)
{
    *moved = 0;
    if (!CheckTransfer(file, buffer, count, kGenericWrite)) return false;
    if (file->position + static_cast<int64_t>(count) > kMaxFilePosition) return Fail(kErrorFileTooLarge);
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    while (*moved < count) {
        const ssize_t n = write(file->fd, bytes + *moved, count - *moved);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FailFromErrno();
        }
        if (n == 0) return Fail(kErrorDiskFull);
        *moved += static_cast<uint32_t>(n);
        file->position += n;
    }
    return true;
}

bool WriteFilePieces(File* file, const FilePiece* pieces, int count, uint32_t* moved)
{
    *moved = 0;
    int64_t total = 0;
    for (int i = 0; i < count; ++i) {
        if (!pieces[i].bytes && pieces[i].count > 0) return Fail(kErrorInvalidParameter);
        total += pieces[i].count;
    }
    if (!CheckTransfer(file, nullptr, 0, kGenericWrite)) return false;
    if (file->position + total > kMaxFilePosition) return Fail(kErrorFileTooLarge);
    int next = 0;        // the first piece not yet written whole
    uint32_t within = 0; // bytes of it already written
    while (next < count) {
        iovec vector[IOV_MAX];
        int used = 0;
        for (int i = next; i < count && used < IOV_MAX; ++i, ++used) {
            const size_t skip = i == next ? within : 0;
            vector[used] = {const_cast<char*>(static_cast<const char*>(pieces[i].bytes)) + skip, pieces[i].count - skip};
        }
        ssize_t n = writev(file->fd, vector, used);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FailFromErrno();
        }
        if (n == 0 && total > *moved) return Fail(kErrorDiskFull);
        *moved += static_cast<uint32_t>(n);
        file->position += n;
        // Step past what was written: whole pieces, then part of one.
        for (n += within; next < count && static_cast<size_t>(n) >= pieces[next].count; ++next) n -= pieces[next].count;
        within = static_cast<uint32_t>(n);
    }
    return true;
}

uint32_t SetFilePointer(File* file, int32_t distance, uint32_t method)
{
    if (!file) return FailPosition(kErrorInvalidHandle);
    int64_t origin = 0;
    switch (method) {
    case kFileBegin: break;
    case kFileCurrent: origin = file->position; break;
    case kFileEnd: return SeekFromEnd(file, distance);
    default: return FailPosition(kErrorInvalidParameter); // Linux would take 3 and 4 as data and hole seeks
    }
    const int64_t target = origin + distance;
    if (target < 0) return FailPosition(kErrorNegativeSeek);
    if (target > kMaxFilePosition) return FailPosition(kErrorFileTooLarge);
    if (lseek(file->fd, target, SEEK_SET) < 0) return FailPosition(SetLastErrorFromErrno(errno));
    file->position = target;
    return static_cast<uint32_t>(target);
}

bool CloseHandle(File* file)
{
    if (!file) return Fail(kErrorInvalidHandle);
    const int result = close(file->fd);
    const int error = errno;
    delete file;
    // EINTR still closed the descriptor on Linux: nothing is left to report.
    if (result != 0 && error != EINTR) {
        SetLastErrorFromErrno(error);
        return false;
    }
    return true;
}

bool DeleteFile(const char* path)
{
    if (!path) return Fail(kErrorInvalidParameter);
    struct stat st{};
    if (lstat(path, &st) != 0) return FailFromErrno();
    if (S_ISDIR(st.st_mode) || IsReadonly(st)) return Fail(kErrorAccessDenied);
    if (S_ISREG(st.st_mode)) {
        // Our handles never share deletion: while one is open the file stays.
        const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
        if (fd >= 0) {
            const bool busy = IsOpenElsewhere(fd);
            close(fd);
            if (busy) return Fail(kErrorSharingViolation);
        }
    }
    if (unlink(path) != 0) return FailFromErrno();
    return true;
}

FileLink* LinkFile(File* file)
{
    if (!file) {
        SetLastError(kErrorInvalidHandle);
        return nullptr;
    }
    const int pathFd = open(ProcFdPath(file->fd).text, O_PATH | O_CLOEXEC);
    if (pathFd < 0) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    FileLink* link = new (std::nothrow) FileLink{pathFd};
    if (!link) {
        close(pathFd);
        SetLastError(kErrorOutOfMemory);
    }
    return link;
}

File* OpenLinkedFile(FileLink* link, uint32_t access, uint32_t share)
{
    if (!link) {
        SetLastError(kErrorInvalidHandle);
        return nullptr;
    }
    const int fd = open(ProcFdPath(link->pathFd).text, OpenFlags(access));
    if (fd < 0) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    return FinishOpen(fd, access, share, false, kOpenExisting, kFileAttributeNormal);
}

void ReleaseFileLink(FileLink* link)
{
    if (!link) return;
    close(link->pathFd);
    delete link;
}

} // namespace platform
