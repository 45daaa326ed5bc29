// Page open: the document's one page, to read its data or to write new data.
#include <new>

#include "document.h"
#include "page.h"
#include "page_header_record.h"
#include "page_tags.h"
#include "record_io.h"

namespace {

constexpr int32_t kOnlyPage = 1;

// A page opened for writing starts from these: uncompressed, 2560 pixels wide
// and 0 long at 300 dots per inch, most significant bit first; no record yet.
constexpr PdaPageHeader kWriteDefaults = {0, 0, 0, 2560, 0, 300, 300, 1};

bool OpensForWriting(int32_t mode) { return (mode & kPdaPageWriteBits) != 0; }

// A document this instance created and completed is read back from its start.
int32_t RescanCompletedDocument(PdaInstanceRecord& instance)
{
    if (!(instance.isNew && instance.pageDone)) return 0;
    instance.isNew = 0;
    if (PdaSeekExactly(instance, 0) != 0) {
        LumPdaDocClose(&instance);
        return PdaRecord(instance, ERR_SEEK_FAILED);
    }
    return PdaScanDocument(instance);
}

PdaPageRecord* NewPage(PdaInstanceRecord& instance)
{
    auto* page = new (std::nothrow) PdaPageRecord{};
    if (!page) return nullptr;
    page->link.next = page->link.prev = &page->link;
    page->instance = &instance;
    page->header = instance.header;
    return page;
}

// Writes a fresh page header record in the place of the document's.
int32_t WriteFirstHeader(PdaInstanceRecord& instance, const PdaPageHeader& attributes)
{
    int32_t status = PdaSeekExactly(instance, instance.headerPos);
    if (status == 0) status = PdaWritePageHeader(instance, attributes);
    if (status == 0) instance.dataStart = instance.position;
    return status;
}

void ClearChangedFlags(TagList tags)
{
    for (int32_t i = TagListCount(tags) - 1; i >= 0; --i) {
        Tag tag = TagListItem(tags, i);
        uint32_t flags = 0;
        TagGetFlags(tag, &flags);
        TagSetFlags(tag, flags & ~static_cast<uint32_t>(TAG_FLAG_CHANGED));
    }
}

void LinkAtFront(PdaInstanceRecord& instance, PdaPageRecord* page)
{
    PdaPageLink* head = &instance.pages;
    page->link.next = head->next;
    page->link.prev = head;
    head->next->prev = &page->link;
    head->next = &page->link;
}

// Makes the page with its tags and, for writing, its first header record.
int32_t MakePage(PdaInstanceRecord& instance, int32_t mode, const PdaPageHeader& attributes, PdaPageRecord** made)
{
    PdaPageRecord* page = NewPage(instance);
    if (!page) return ERR_NO_MEMORY;
    int32_t status = TagListCreate(&page->tags);
    if (status == 0) status = PdaBuildPageTags(page, attributes);
    if (status == 0 && OpensForWriting(mode)) status = WriteFirstHeader(instance, attributes);
    if (status != 0) {
        PdaPageFree(page);
        return status;
    }
    if (!OpensForWriting(mode)) ClearChangedFlags(page->tags);
    *made = page;
    return 0;
}

} // namespace

void PdaPageFree(PdaPageRecord* page)
{
    if (page->link.next != &page->link) {
        page->link.next->prev = page->link.prev;
        page->link.prev->next = page->link.next;
    }
    if (page->tags) TagListFree(page->tags);
    delete page;
}

extern "C" {

// Opens page 1 of the open document. Refusals of the page number are not
// recorded; every other failure is. On failure nothing of the instance's
// page header or page list has changed.
int32_t LumPdaPageOpen(PdaInstance instance, PdaPage* out, int32_t pageNumber, int32_t mode)
{
    if (!instance) return ERR_INVALID_HANDLE;
    if (!out) return ERR_INVALID_PARAMETER;
    if (pageNumber > kOnlyPage) return ERR_PAGE_LIMIT;
    if (pageNumber < kOnlyPage || !PdaDocumentIsOpen(*instance)) return ERR_NO_SUCH_PAGE;
    if (!OpensForWriting(mode) && pageNumber > LumPdaDocPageCount(instance)) return ERR_NO_SUCH_PAGE;
    int32_t status = RescanCompletedDocument(*instance);
    if (status != 0) return status;

    const PdaPageHeader attributes = OpensForWriting(mode) ? kWriteDefaults : *instance->header;
    PdaPageRecord* page = nullptr;
    status = MakePage(*instance, mode, attributes, &page);
    if (status != 0) return PdaRecord(*instance, status);

    *instance->header = attributes;
    page->openedWith = attributes;
    page->mode = mode;
    page->pageNumber = pageNumber;
    page->rawSize = PdaRawSize(attributes);
    page->dataStart = instance->dataStart;
    LumPdaPageReset(page);
    LinkAtFront(*instance, page);
    *out = page;
    return 0;
}

// Rewinds the page to its first data byte; no stream access.
int32_t LumPdaPageReset(PdaPage page)
{
    if (!page) return ERR_INVALID_HANDLE;
    page->bytesWritten = 0;
    page->dataPos = page->dataEnd = page->dataStart;
    page->chunkLeft = 0; // the first chunk's length comes first again
    return 0;
}

TagList LumPdaPageTags(PdaPage page) { return page ? page->tags : nullptr; }

} // extern "C"
