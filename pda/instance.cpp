// The driver instance: creation with the default document tags, release,
// the last failure, and the instance's private stream table.
#include "instance.h"

#include <new>

#include "default_stream_table.h"

namespace {

// The default document tags, in the order LumPdaNew adds them.
struct DefaultDocTag {
    int32_t number;
    int32_t fieldType;
};
constexpr DefaultDocTag kDefaultDocTags[] = {
    {TAG_DOC_NAME, FIELD_ASCII},     {TAG_FILE_FORMAT, FIELD_LONG}, {TAG_STREAM_USER, FIELD_LONG},
    {TAG_STREAM_BASE, FIELD_LONG},   {TAG_OPEN_MODE, FIELD_LONG},
};

int32_t AddDefaultDocTags(TagList list)
{
    for (const DefaultDocTag& entry : kDefaultDocTags) {
        Tag tag = TagCreate(entry.number, entry.fieldType, 0);
        int32_t status = TagListAdd(list, tag);
        if (status != 0) {
            TagFree(tag); // a refused tag stays ours
            return status;
        }
    }
    return 0;
}

void SetDefaultDocValues(TagList list)
{
    TagSetLong(TagListFind(list, TAG_FILE_FORMAT), PDA_FORMAT_ID);
    TagSetLong(TagListFind(list, TAG_STREAM_USER), PDA_STREAM_USER_LUMV);
    TagSetAddress(TagListFind(list, TAG_STREAM_BASE), nullptr);
    TagSetLong(TagListFind(list, TAG_OPEN_MODE), kPdaDefaultOpenMode);
}

} // namespace

extern "C" {

// Builds the default document tag list and an instance that owns it.
int32_t LumPdaNew(PdaInstance* out)
{
    if (!out) return ERR_INVALID_PARAMETER;
    TagList list = nullptr;
    int32_t status = TagListCreate(&list);
    if (status != 0) return status;
    status = AddDefaultDocTags(list);
    if (status == 0) {
        SetDefaultDocValues(list);
        PdaInstance instance = nullptr;
        status = LumPdaNew2(&instance, list);
        if (status == 0) {
            instance->ownsTags = 1;
            *out = instance;
            return 0;
        }
    }
    TagListFree(list);
    return status;
}

// Makes an instance around the host's tag list, which stays the host's.
int32_t LumPdaNew2(PdaInstance* out, TagList tags)
{
    if (!out) return ERR_INVALID_PARAMETER;
    auto* instance = new (std::nothrow) PdaInstanceRecord{};
    if (!instance) return ERR_NO_MEMORY;
    instance->stream = -1;
    instance->pages.next = instance->pages.prev = &instance->pages;
    instance->tags = tags;
    instance->header = new (std::nothrow) PdaPageHeader{};
    if (!instance->header) {
        LumPdaFree(instance);
        return ERR_NO_MEMORY;
    }
    instance->ioFns = DefaultStreamTable();
    *out = instance;
    return 0;
}

// Closes whatever is still open (pages newest first, then the stream) and
// frees the instance, with its tag list when it owns it.
int32_t LumPdaFree(PdaInstance instance)
{
    if (!instance) return ERR_INVALID_HANDLE;
    LumPdaDocClose(instance);
    if (instance->tags && instance->ownsTags) TagListFree(instance->tags);
    delete instance->header;
    delete instance;
    return 0;
}

int32_t LumPdaError(PdaInstance instance) { return instance ? instance->lastStatus : ERR_INVALID_HANDLE; }

// The whole table is taken as given; the engine refuses a call of an empty
// slot with ERR_NOT_SUPPORTED instead of calling it.
int32_t LumPdaSetIOFns(PdaInstance instance, const IOFns* table)
{
    if (!instance) return ERR_INVALID_HANDLE;
    if (!table) return ERR_INVALID_PARAMETER;
    instance->ioFns = *table;
    return 0;
}

int32_t LumPdaGetIOFns(PdaInstance instance, IOFns* table)
{
    if (!instance) return ERR_INVALID_HANDLE;
    if (!table) return ERR_INVALID_PARAMETER;
    *table = instance->ioFns;
    return 0;
}

TagList LumPdaDocTags(PdaInstance instance) { return instance ? instance->tags : nullptr; }

} // extern "C"
