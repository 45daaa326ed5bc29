/*
 * Keeps a process-wide table of temporary files that have a name, and clears away such files left
 * by processes that died. A writer takes a name from HiddenName, creates the file inside Name,
 * which lists it, and renames or removes it inside Finish, which drops it from the list. Both
 * callbacks run under the lock that RemoveAllAndStop takes, so they must not call Name or Finish
 * themselves. RemoveAbandoned does without the table: it goes by the form of the name, the owner
 * and whether the file's lock can be had.
 */
#include "unfinished_outputs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace unfinished_outputs {

namespace {

// Exactly 64 letters, so that any 6-bit value is an index into them.
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// A multiple of 3, because HiddenName turns 3 bytes into 4 letters at a time; kRandomLetters has
// to change with it.
constexpr size_t kRandomBytes = 9;  // 72 bits
constexpr size_t kRandomLetters = 12; // 6 bits a letter
constexpr const char* kSuffix = ".tmp";
constexpr size_t kSuffixLength = 4;
constexpr size_t kHiddenNameExtra = 1 + 1 + kRandomLetters + kSuffixLength; // ".NAME.RANDOM.tmp"

struct Entry {
    int folder;
    std::string name;
};

struct Records {
    std::mutex lock;
    std::map<uint64_t, Entry> entries;
    uint64_t last = 0;
    std::set<std::pair<dev_t, ino_t>> folders; // those RemoveAbandoned has looked through
};

// Never destroyed: a signal may come while static objects are being destroyed.
Records& TheRecords()
{
    static Records* records = new Records;
    return *records;
}

// strchr also finds the terminating null of kLetters, so that character is ruled out separately.
bool IsRandomLetter(char c) { return std::strchr(kLetters, c) != nullptr && c != '\0'; }

// True the first time the process asks about the folder.
bool FirstVisit(int folder)
{
    struct stat s {};
    if (fstat(folder, &s) != 0) return false;
    Records& records = TheRecords();
    std::lock_guard<std::mutex> hold(records.lock);
    // Device and inode identify the folder, so one folder opened through two descriptors is still
    // visited once.
    return records.folders.emplace(s.st_dev, s.st_ino).second;
}

// Removes the entry when it is this user's regular file and no writer holds it.
void RemoveIfAbandoned(int folder, const char* name)
{
    struct stat there {};
    if (fstatat(folder, name, &there, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(there.st_mode) ||
        there.st_uid != geteuid())
        return;
    int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat opened {};
    // The file opened must be the one whose type and owner were checked. LOCK_NB makes the lock
    // fail at once while a writer holds it, and the file is then left alone.
    if (fstat(fd, &opened) == 0 && opened.st_ino == there.st_ino && opened.st_dev == there.st_dev &&
        flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // The name may have passed to another file before the lock was had, so it is compared once
        // more before it is removed.
        struct stat still {};
        // Removed while the lock is held: a writer that starts now finds its name gone and takes another.
        if (fstatat(folder, name, &still, AT_SYMLINK_NOFOLLOW) == 0 && still.st_ino == opened.st_ino &&
            still.st_dev == opened.st_dev)
            unlinkat(folder, name, 0);
    }
    close(fd);
}

} // namespace

std::string HiddenName(const std::string& name)
{
    unsigned char random[kRandomBytes];
    for (size_t got = 0; got < sizeof random;) {
        ssize_t n = getrandom(random + got, sizeof random - got, 0);
        // getrandom may give fewer bytes than asked for or be interrupted; the loop goes on from
        // what it has.
        if (n > 0) got += static_cast<size_t>(n);
        else if (errno != EINTR) return "";
    }
    std::string text;
    for (size_t i = 0; i < sizeof random; i += 3) {
        // Three bytes make four letters: 1, 2, 3 join to 0x010203, whose 6-bit groups 0, 16, 8, 3
        // give "AQID".
        uint32_t bits = uint32_t{random[i]} << 16 | uint32_t{random[i + 1]} << 8 | random[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) text += kLetters[(bits >> shift) & 63];
    }
    std::string hidden(1, '.');
    // A long name is cut so that the extra 18 characters still fit within NAME_MAX.
    hidden.append(name, 0, NAME_MAX - kHiddenNameExtra).append(1, '.').append(text).append(kSuffix);
    return hidden;
}

bool IsHiddenName(const std::string& name)
{
    if (name.size() < kHiddenNameExtra + 1 || name[0] != '.' || !name.ends_with(kSuffix)) return false;
    // Counted from the end, because the name itself may hold dots: ".a.ABCDEFGHIJKL.tmp" has 19
    // characters, so the random letters start at 3 and the dot before them is at 2.
    const size_t random = name.size() - kSuffixLength - kRandomLetters;
    if (name[random - 1] != '.') return false;
    for (size_t i = random; i < random + kRandomLetters; ++i)
        if (!IsRandomLetter(name[i])) return false;
    return true;
}

uint64_t Name(int folder, const std::string& name, const std::function<bool()>& make)
{
    Records& records = TheRecords();
    std::lock_guard<std::mutex> hold(records.lock);
    if (!make()) return 0;
    // Numbers start at 1, which leaves 0 free to mean that make failed.
    records.entries.emplace(++records.last, Entry{folder, name});
    return records.last;
}

bool Finish(uint64_t record, const std::function<bool()>& finish)
{
    Records& records = TheRecords();
    std::lock_guard<std::mutex> hold(records.lock);
    bool done = finish();
    if (done) records.entries.erase(record);
    return done;
}

void RemoveAllAndStop()
{
    Records& records = TheRecords();
    // Taken without a guard, as it is never to be released.
    records.lock.lock();
    for (const auto& [number, entry] : records.entries) unlinkat(entry.folder, entry.name.c_str(), 0);
    records.entries.clear();
}

void RemoveAbandoned(int folder)
{
    if (!FirstVisit(folder)) return;
    const int saved = errno;
    // Opened anew, since closedir closes the descriptor it was given and the caller's must stay
    // open.
    int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listed >= 0 ? fdopendir(listed) : nullptr;
    if (!listing) {
        if (listed >= 0) close(listed);
        errno = saved;
        return;
    }
    while (dirent* entry = readdir(listing))
        if (IsHiddenName(entry->d_name)) RemoveIfAbandoned(folder, entry->d_name);
    closedir(listing);
    errno = saved;
}

} // namespace unfinished_outputs
