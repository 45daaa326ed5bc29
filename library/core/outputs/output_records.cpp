#include "output_records.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "lumpda.hpp"
#include "output_file.h"

namespace {

constexpr const char* kRecordSuffix = ".made";
constexpr size_t kRecordSuffixLength = 5;
constexpr size_t kHashLetters = 16;
constexpr size_t kMostRecordBytes = 4096;
constexpr mode_t kRecordBits = 0600; // the user's own business
constexpr uint64_t kNameBasis = 0xcbf29ce484222325ULL;  // FNV-1a's own
constexpr uint64_t kSecondBasis = 0x84222325cbf29ce4ULL; // another start, for a second half of the key
constexpr const char* kAttributeName = "user.lumpda.made-from";
constexpr const char* kFirstLine = "lumpda output record 1";
// The last line of the record of an output with a damaged page (a version
// that knows no such line finds a record unlike its own and makes it again).
constexpr const char* kDamagedLine = "damaged pages\n";

// 64-bit FNV-1a, started from `basis`: two such give a key that tells
// sources apart (not a defence: a record is only ever the user's own file).
uint64_t Hash(const std::string& text, uint64_t basis)
{
    uint64_t hash = basis;
    for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ULL;
    return hash;
}

std::string Hex(uint64_t value)
{
    char text[kHashLetters + 1];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// ".NAME.made"; a name too long for that keeps its start and a hash of the whole.
std::string RecordName(const std::string& name)
{
    std::string record(1, '.');
    if (1 + name.size() + kRecordSuffixLength <= NAME_MAX) return record.append(name).append(kRecordSuffix);
    const size_t kept = NAME_MAX - 1 - 1 - kHashLetters - kRecordSuffixLength;
    return record.append(name, 0, kept).append(1, '~').append(Hex(Hash(name, kNameBasis))).append(kRecordSuffix);
}

std::string Identity(const struct stat& output)
{
    return "size " + std::to_string(output.st_size) + "\nmodified " + std::to_string(output.st_mtim.tv_sec) + "." +
           std::to_string(output.st_mtim.tv_nsec) + "\n";
}

std::string RecordText(const std::string& key, const struct stat& output, bool damaged)
{
    return std::string(kFirstLine) + "\nkey " + key + "\n" + Identity(output) + (damaged ? kDamagedLine : "");
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The record's text, when it is this user's regular file.
bool ReadRecord(int folder, const std::string& name, std::string& text)
{
    int fd = openat(folder, RecordName(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat s {};
    bool ok = fstat(fd, &s) == 0 && S_ISREG(s.st_mode) && s.st_uid == geteuid() &&
              static_cast<size_t>(s.st_size) <= kMostRecordBytes;
    char buffer[kMostRecordBytes];
    ssize_t got = ok ? pread(fd, buffer, sizeof buffer, 0) : -1;
    close(fd);
    if (got < 0) return false;
    text.assign(buffer, static_cast<size_t>(got));
    return true;
}

// The file system keeps no extended attributes of users (FAT, older tmpfs, some FUSE mounts).
bool NoAttributesHere(int failure) { return failure == ENOTSUP || failure == EOPNOTSUPP || failure == EPERM; }

// The record in the output's own attribute: true when there is one (or the
// file system keeps none and the record is a file beside it: false, `beside` set).
bool ReadAttribute(int folder, const std::string& name, std::string& text, bool& beside)
{
    beside = false;
    int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[kMostRecordBytes];
    ssize_t got = fgetxattr(fd, kAttributeName, buffer, sizeof buffer);
    const int failure = errno;
    close(fd);
    if (got < 0) {
        beside = NoAttributesHere(failure);
        return false;
    }
    text.assign(buffer, static_cast<size_t>(got));
    return true;
}

} // namespace

std::string lumpda::MadeFromKey(const std::string& what, const std::vector<std::string>& sources)
{
    std::string text = what + "\n";
    for (const std::string& source : sources) {
        struct stat s {};
        text += BaseName(source) + '\0';
        if (stat(source.c_str(), &s) == 0)
            text += std::to_string(s.st_size) + " " + std::to_string(s.st_mtim.tv_sec) + "." +
                    std::to_string(s.st_mtim.tv_nsec);
        text += '\n';
    }
    return Hex(Hash(text, kNameBasis)) + Hex(Hash(text, kSecondBasis));
}

Recorded RecordOf(int folder, const std::string& name, const struct stat& output, const std::string& key,
                  bool ofThisFile)
{
    std::string text;
    bool beside = false;
    if (!ReadAttribute(folder, name, text, beside) && !(beside && ReadRecord(folder, name, text)))
        return Recorded::Nothing;
    if (!text.starts_with(std::string(kFirstLine) + "\nkey " + key + "\n")) return Recorded::Other;
    const bool damaged = text.ends_with(kDamagedLine);
    if (ofThisFile && text != RecordText(key, output, damaged)) return Recorded::Other;
    return damaged ? Recorded::Damaged : Recorded::Same;
}

std::string WriteRecord(int folder, const std::string& name, int output, const std::string& key, bool damaged)
{
    struct stat made {};
    if (fstat(output, &made) != 0) return "cannot look at the output";
    const std::string text = RecordText(key, made, damaged);
    if (fsetxattr(output, kAttributeName, text.data(), text.size(), 0) == 0) return "";
    if (!NoAttributesHere(errno)) return "cannot keep the record of what it is made from";
    OutputFile record;
    std::string problem = record.CreateIn(folder, RecordName(name), true, kRecordBits);
    for (size_t done = 0; problem.empty() && done < text.size();) {
        ssize_t n = write(record.descriptor(), text.data() + done, text.size() - done);
        if (n <= 0) problem = "cannot write its record";
        else done += static_cast<size_t>(n);
    }
    if (problem.empty()) problem = record.Commit();
    return problem.empty() ? "" : RecordName(name) + ": " + problem;
}
