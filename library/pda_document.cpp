#include "pda_document.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "document_names.h"
#include "driver_table.h"

PdaDocument::~PdaDocument() { Free(); }

int32_t PdaDocument::Free()
{
    if (!instance_) return 0;
    // Closing first keeps the status of the last writes and of the stream's
    // close, which the instance's own Free does not return.
    int32_t closed = Driver().DocClose(instance_);
    Driver().Free(instance_);
    instance_ = nullptr;
    return closed;
}

int32_t PdaDocument::LastStatus() const { return Driver().Error(instance_); }

int32_t SetLongTag(TagList list, int32_t number, int32_t value)
{
    return TagSetLong(TagListFind(list, number), value);
}

int32_t GetLongTag(TagList list, int32_t number, int32_t* value)
{
    return TagGetLong(TagListFind(list, number), value);
}

namespace {

// The driver reports every failure to open as ERR_OPEN_FAILED; for a local
// file the system can say why (no such file, a folder, no permission).
const char* LocalFileProblem(const std::string& name)
{
    if (!NamesLocalFile(name)) return nullptr;
    const std::string path = LocalPath(name);
    struct stat s {};
    if (stat(path.c_str(), &s) != 0) return std::strerror(errno);
    if (S_ISDIR(s.st_mode)) return std::strerror(EISDIR);
    if (access(path.c_str(), R_OK) != 0) return std::strerror(errno);
    return nullptr;
}

} // namespace

PdaFailure PdaDocument::Open(const std::string& name, int32_t openMode, StreamProbe* probe, const IOFns* streams)
{
    if (name.size() > kMaxDocumentName) return {"take a name longer than 260 characters", ERR_INVALID_PARAMETER};
    const LumPdaEntryTable& driver = Driver();
    if (int32_t status = driver.New(&instance_); status != 0) {
        instance_ = nullptr;
        return {"make a driver instance", status};
    }
    TagList tags = driver.DocTags(instance_);
    Tag nameTag = TagListFind(tags, TAG_DOC_NAME);
    int32_t status = TagSetData(nameTag, 0, FIELD_ASCII, static_cast<int32_t>(name.size() + 1), name.c_str());
    if (status == 0) status = SetLongTag(tags, TAG_OPEN_MODE, openMode);
    if (status != 0) return {"name the document", status};
    if (streams && (status = driver.SetIOFns(instance_, streams)) != 0) return {"give it a stream table", status};
    if (probe) probe->Install(instance_);
    if (status = driver.DocOpen(instance_); status != 0)
        return {"open the document", status, streams ? nullptr : LocalFileProblem(name)};
    return {};
}
