// Tag lists: an ordered list of tags, found by number or by position.
#include <new>

#include "tag.h"

extern "C" {

int32_t TagListCreate(TagList* out)
{
    if (!out) return RU_ERR_BAD_ARGUMENT;
    auto* list = new (std::nothrow) RuTagList;
    if (!list) return RU_ERR_NO_MEMORY;
    *out = list;
    return 0;
}

// Frees the tags along with the list, so handles got from TagListFind or TagListItem end here too.
int32_t TagListFree(TagList list)
{
    delete list;
    return 0;
}

// On success the list owns the tag, and the caller must no longer free it. On any error, a
// duplicate number included, the tag stays the caller's.
int32_t TagListAdd(TagList list, Tag tag)
{
    if (!list || !tag) return RU_ERR_NO_TAG;
    if (TagListFind(list, tag->number)) return RU_ERR_DUPLICATE;
    try {
        list->tags.emplace_back(tag);
    } catch (const std::bad_alloc&) {
        return RU_ERR_NO_MEMORY;
    }
    return 0;
}

Tag TagListFind(TagList list, int32_t number)
{
    if (!list) return nullptr;
    for (auto& tag : list->tags)
        if (tag->number == number) return tag.get();
    return nullptr;
}

int32_t TagListCount(TagList list)
{
    return list ? static_cast<int32_t>(list->tags.size()) : 0;
}

// The tag returned still belongs to the list.
Tag TagListItem(TagList list, int32_t index)
{
    if (!list || index < 0 || static_cast<size_t>(index) >= list->tags.size()) return nullptr;
    return list->tags[static_cast<size_t>(index)].get();
}

} // extern "C"
