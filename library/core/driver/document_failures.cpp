#include "document_failures.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "document_names.h"
#include "driver_instance.h"

namespace {

using lumpda::Error;

// The driver reports every failure to open a stream as ERR_OPEN_FAILED; for
// a local file the system can say why (no such file, a folder, no permission).
int LocalFileProblem(const std::string& name)
{
    const std::string path = LocalPath(name);
    struct stat s {};
    if (stat(path.c_str(), &s) != 0) return errno;
    if (S_ISDIR(s.st_mode)) return EISDIR;
    if (access(path.c_str(), R_OK) != 0) return errno;
    return 0;
}

// What is wrong with a local file the system will not open, for a person.
std::string LocalFileWords(int problem)
{
    switch (problem) {
    case ENOENT: return "no such file";
    case ENOTDIR: return "no such file (a part of the path is not a folder)";
    case EISDIR: return "is a folder, not a document";
    case EACCES:
    case EPERM: return "cannot be read: no permission";
    default: return "cannot open the document";
    }
}

Error StreamRefusal(int32_t status, const std::string& name, const std::string& shown, bool fromHolder)
{
    if (fromHolder) return Error(status, shown, "cannot open the document");
    // The internet library tells the driver no more than that a URL did not
    // open, so the server's own answer cannot be given.
    if (NamesUrl(name))
        return Error(status, shown, "cannot be read from the server",
                     "it is missing there, refused, or the server does not answer");
    if (!NamesLocalFile(name)) return Error(status, shown, "no such document in memory");
    return LocalFileRefusal(status, name, shown).value_or(Error(status, shown, "cannot open the document"));
}

Error CutShort(int32_t status, const std::string& shown, const StreamWatch& watch, const std::string& inside)
{
    return Error(status, shown, "the document is cut short",
                 "it ends after " + std::to_string(watch.position) + " bytes, inside " + inside);
}

// Whether the driver refuses the first `count` bytes of `head` as not PDA.
bool RefusedAsBadFormat(const std::vector<uint8_t>& head, size_t count)
{
    StreamWatch watch; // outlives the instance, as it must
    watch.memory = std::make_shared<std::vector<uint8_t>>(head.begin(), head.begin() + static_cast<ptrdiff_t>(count));
    DriverInstance instance;
    return instance.TryOpen("memory", "memory", kOpenForReading, watch) == ERR_BAD_FORMAT;
}

// Where the driver finds a document it refused as not PDA bad, asking the
// driver itself: a beginning that stops before that byte reads as cut short,
// one that holds it is refused, so the shortest refused beginning ends with
// it. "" when the fault lies beyond the first bytes the watch keeps.
std::string BadByte(const StreamWatch& watch)
{
    const std::vector<uint8_t>& head = watch.head;
    if (head.empty() || !RefusedAsBadFormat(head, head.size())) return "";
    size_t accepted = 0, refused = head.size();
    while (refused - accepted > 1) {
        const size_t middle = accepted + (refused - accepted) / 2;
        (RefusedAsBadFormat(head, middle) ? refused : accepted) = middle;
    }
    return "bad record at byte " + std::to_string(refused - 1);
}

} // namespace

std::optional<Error> LocalFileRefusal(int32_t status, const std::string& name, const std::string& shown)
{
    const int problem = LocalFileProblem(name);
    if (problem == 0) return std::nullopt;
    return Error(status, shown, LocalFileWords(problem), std::strerror(problem), problem);
}

Error OpenRefusal(int32_t status, const std::string& name, const std::string& shown, const StreamWatch& watch,
                  bool reading)
{
    const bool fromHolder = watch.memory || watch.descriptor >= 0; // bytes the library itself hands the driver
    if (!reading) {
        if (status == ERR_OPEN_FAILED || status == ERR_CREATE_FAILED)
            return Error(status, shown, "cannot create the document");
        return Error(status, shown, "cannot write the document");
    }
    switch (status) {
    case ERR_OPEN_FAILED: return StreamRefusal(status, name, shown, fromHolder);
    case ERR_BAD_FORMAT: return Error(status, shown, "not a PDA document", BadByte(watch));
    case ERR_SHORT_READ:
        if (watch.position == 0) return Error(status, shown, "is empty, not a PDA document");
        return CutShort(status, shown, watch, "a record");
    default: return Error(status, shown, "cannot open the document");
    }
}

Error OutputExists(const std::string& shown)
{
    return Error(ERR_CREATE_FAILED, shown, "exists, and replacing it was not asked for", std::strerror(EEXIST), EEXIST);
}

Error DataReadFailure(int32_t status, const std::string& shown, const StreamWatch& watch)
{
    if (status == ERR_SHORT_READ) return CutShort(status, shown, watch, "the page data");
    return Error(status, shown, "cannot read the page data");
}
