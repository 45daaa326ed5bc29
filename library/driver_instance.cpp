/*
 * Holds one driver instance from opening a document to closing it, and turns failing status codes
 * into lumpda::Error. Open makes the instance, puts the name and mode into its tags, attaches the
 * stream watch and only then opens, because DocOpen is given nothing but the instance. If a step
 * after New throws, the instance stays in instance_ for Free to release.
 */
#include "driver_instance.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "document_names.h"
#include "driver_table.h"
#include "lumpda.hpp"

namespace {

// The longest name the driver takes: it reads TAG_DOC_NAME into 261 bytes.
constexpr size_t kMaxDocumentName = 260;

// The driver reports every failure to open as ERR_OPEN_FAILED; for a local
// file the system can say why (no such file, a folder, no permission).
int LocalFileProblem(const std::string& name)
{
    // 0 means that there is no system reason to add to the driver's status.
    if (!NamesLocalFile(name)) return 0;
    const std::string path = LocalPath(name);
    struct stat s {};
    if (stat(path.c_str(), &s) != 0) return errno;
    // Asked before access, which can succeed on a folder.
    if (S_ISDIR(s.st_mode)) return EISDIR;
    if (access(path.c_str(), R_OK) != 0) return errno;
    return 0;
}

} // namespace

DriverInstance::~DriverInstance() { Free(); }

int32_t DriverInstance::Free()
{
    // Makes a repeated call harmless: the destructor may follow an explicit Free, and only the
    // first call returns DocClose's status.
    if (!instance_) return 0;
    const LumPdaEntryTable& driver = Driver();
    int32_t closed = driver.DocClose(instance_); // closes what is still open, pages first
    driver.Free(instance_);
    instance_ = nullptr;
    return closed;
}

int32_t DriverInstance::LastStatus() const { return Driver().Error(instance_); }

int32_t SetLongTag(TagList list, int32_t number, int32_t value)
{
    return TagSetLong(TagListFind(list, number), value);
}

int32_t GetLongTag(TagList list, int32_t number, int32_t* value)
{
    return TagGetLong(TagListFind(list, number), value);
}

void DriverInstance::Open(const std::string& name, const std::string& shownName, int32_t openMode, StreamWatch& watch)
{
    if (name.size() > kMaxDocumentName)
        throw lumpda::Error(ERR_INVALID_PARAMETER, shownName, "cannot take a name longer than 260 characters");
    const LumPdaEntryTable& driver = Driver();
    if (int32_t status = driver.New(&instance_); status != 0) {
        instance_ = nullptr;
        throw lumpda::Error(status, shownName, "cannot make a driver instance");
    }
    TagList tags = driver.DocTags(instance_);
    Tag nameTag = TagListFind(tags, TAG_DOC_NAME);
    // The count includes the closing null, so a name of 260 characters takes exactly 261 bytes.
    int32_t status = TagSetData(nameTag, 0, FIELD_ASCII, static_cast<int32_t>(name.size() + 1), name.c_str());
    if (status == 0) status = SetLongTag(tags, TAG_OPEN_MODE, openMode);
    if (status != 0) throw lumpda::Error(status, shownName, "cannot name the document");
    WatchStreams(instance_, watch);
    OpeningWith opening(watch);
    if (status = driver.DocOpen(instance_); status != 0) {
        // When the document comes from memory or a descriptor, the name need not be a file, and
        // looking it up could give a false reason.
        int problem = watch.memory || watch.descriptor >= 0 ? 0 : LocalFileProblem(name);
        throw lumpda::Error(status, shownName, "cannot open the document", problem ? std::strerror(problem) : "",
                            problem);
    }
}
