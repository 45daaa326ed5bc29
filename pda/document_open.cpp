// Document open: the name and options come from the instance's tag list; an
// existing document is opened and scanned, else a new one may be created.
#include <cstring>

#include "document.h"
#include "record_io.h"

namespace {

constexpr int32_t kDocNameSize = 261; // the name with its terminating zero
constexpr int32_t kOpenModeFlags = PDA_OPEN_NEVER_EXISTING | PDA_OPEN_CREATE;

// What document open takes from the tag list. A tag the list lacks (a list
// given to LumPdaNew2) has the value LumPdaNew would have given it.
struct DocOptions {
    char name[kDocNameSize] = {};
    int32_t openMode = kPdaDefaultOpenMode;
    int32_t fileFormat = PDA_FORMAT_ID;
    int32_t streamUser = PDA_STREAM_USER_LUMV;
    const void* streamBase = nullptr;
};

void ReadLong(TagList tags, int32_t number, int32_t* value)
{
    int32_t found = 0;
    if (TagGetLong(TagListFind(tags, number), &found) == 0) *value = found;
}

bool IsRefused(TagList tags)
{
    int32_t refused = 0;
    ReadLong(tags, TAG_REFUSED_OPTION, &refused);
    return refused != 0;
}

// The name must be set, not empty and fit the buffer whole.
int32_t ReadOptions(TagList tags, DocOptions* options)
{
    Tag name = TagListFind(tags, TAG_DOC_NAME);
    if (TagGetCount(name) >= kDocNameSize) return ERR_INVALID_PARAMETER;
    if (TagGetData(name, 0, FIELD_ASCII, kDocNameSize, options->name) != 0) return ERR_INVALID_PARAMETER;
    if (options->name[0] == '\0') return ERR_INVALID_PARAMETER;
    ReadLong(tags, TAG_OPEN_MODE, &options->openMode);
    ReadLong(tags, TAG_FILE_FORMAT, &options->fileFormat);
    ReadLong(tags, TAG_STREAM_USER, &options->streamUser);
    const void* base = nullptr;
    if (TagGetAddress(TagListFind(tags, TAG_STREAM_BASE), &base) == 0) options->streamBase = base;
    return 0;
}

StreamHandle OpenExisting(PdaInstanceRecord& instance, const DocOptions& options)
{
    if (options.openMode & PDA_OPEN_NEVER_EXISTING) return ERR_OPEN_FAILED;
    if (!instance.ioFns.Open) return ERR_NOT_SUPPORTED;
    return instance.ioFns.Open(options.name, 0, options.streamUser, static_cast<const char*>(options.streamBase),
                               static_cast<uint32_t>(options.openMode & ~kOpenModeFlags));
}

// After a failed Open the name may still be an existing file that could not
// be opened (locked, no access): it is created only if it does not exist, so
// that it is never truncated. "Never open an existing document" replaces it.
StreamHandle CreateNew(PdaInstanceRecord& instance, const DocOptions& options)
{
    if (!instance.ioFns.Create) return ERR_NOT_SUPPORTED;
    uint32_t attributes = (options.openMode & PDA_OPEN_NEVER_EXISTING) ? 0 : IO_CREATE_NEW;
    return instance.ioFns.Create(options.name, 0, options.streamUser,
                                 static_cast<const char*>(options.streamBase), attributes);
}

// Opens or creates the stream: 0 and whether it is new, or a status.
int32_t OpenStream(PdaInstanceRecord& instance, const DocOptions& options, bool* created)
{
    instance.stream = OpenExisting(instance, options);
    *created = false;
    if (instance.stream >= 0) return 0;
    if (!(options.openMode & PDA_OPEN_CREATE)) return instance.stream;
    if (options.fileFormat != PDA_FORMAT_ID) return ERR_BAD_FORMAT;
    instance.stream = CreateNew(instance, options);
    *created = instance.stream >= 0;
    return instance.stream < 0 ? instance.stream : 0;
}

void StartNewDocument(PdaInstanceRecord& instance)
{
    instance.headerPos = instance.dataStart = 0;
    instance.isNew = 1;
    instance.pageDone = 0;
}

} // namespace

extern "C" {

// Opens the document named by TAG_DOC_NAME and scans it, or creates it when
// the open mode allows. Every failure but a refused option is recorded.
int32_t LumPdaDocOpen(PdaInstance instance)
{
    if (!instance) return ERR_INVALID_HANDLE;
    if (IsRefused(instance->tags)) return ERR_BAD_FORMAT;
    // One document at a time: the open one is left as it is.
    if (PdaDocumentIsOpen(*instance)) return PdaRecord(*instance, ERR_OPEN_FAILED);
    DocOptions options;
    int32_t status = ReadOptions(instance->tags, &options);
    if (status != 0) return PdaRecord(*instance, status);

    bool created = false;
    status = OpenStream(*instance, options, &created);
    if (status != 0) return PdaRecord(*instance, status);
    instance->position = instance->streamPos = 0; // a fresh stream stands at its start
    if (created) {
        StartNewDocument(*instance);
    } else {
        status = PdaScanDocument(*instance);
        if (status != 0) return status;
    }
    TagSetLong(TagListFind(instance->tags, TAG_FILE_FORMAT), PDA_FORMAT_ID);
    return 0;
}

} // extern "C"
