/*
 * Takes a document from its name to an open driver instance and down again. TryOpen makes the
 * instance, names the document through tags, puts the watching stream table in place and only then
 * opens it. Open turns a refusal into an Error built from what the watch saw, and the destructor
 * frees whatever is left.
 */
#include "driver_instance.h"

#include "driver_table.h"
#include "lumpda.hpp"
#include "document_failures.h"

namespace {

// The longest name the driver takes: it reads TAG_DOC_NAME into 261 bytes.
constexpr size_t kMaxDocumentName = 260;

} // namespace

DriverInstance::~DriverInstance() { Free(); }

int32_t DriverInstance::Free()
{
    // The destructor's call after an explicit Free ends here, with 0.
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
    if (int32_t status = TryOpen(name, shownName, openMode, watch); status != 0)
        throw OpenRefusal(status, name, shownName, watch, openMode == kOpenForReading);
}

int32_t DriverInstance::TryOpen(const std::string& name, const std::string& shownName, int32_t openMode,
                                StreamWatch& watch)
{
    // A name of 260 bytes just fits: its closing zero makes 261.
    if (name.size() > kMaxDocumentName)
        throw lumpda::Error(ERR_INVALID_PARAMETER, shownName, "cannot take a name longer than 260 characters");
    const LumPdaEntryTable& driver = Driver();
    if (int32_t status = driver.New(&instance_); status != 0) {
        // Null keeps Free from closing an instance that was never made.
        instance_ = nullptr;
        throw lumpda::Error(status, shownName, "cannot make a driver instance");
    }
    TagList tags = driver.DocTags(instance_);
    Tag nameTag = TagListFind(tags, TAG_DOC_NAME);
    int32_t status = TagSetData(nameTag, 0, FIELD_ASCII, static_cast<int32_t>(name.size() + 1), name.c_str());
    if (status == 0) status = SetLongTag(tags, TAG_OPEN_MODE, openMode);
    if (status != 0) throw lumpda::Error(status, shownName, "cannot name the document");
    WatchStreams(instance_, watch);
    // The stream table finds its watch through this object and answers ERR_INVALID_HANDLE without
    // it, so it must live across DocOpen.
    OpeningWith opening(watch);
    return driver.DocOpen(instance_);
}
