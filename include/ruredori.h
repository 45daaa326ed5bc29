/* The toolkit's tag library: ordered lists of typed, numbered tags, and the
 * format tables through which drivers describe their formats to the host. */
#ifndef RUREDORI_H
#define RUREDORI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(RUREDORI_BUILD)
#define RUREDORI_API __attribute__((visibility("default")))
#else
#define RUREDORI_API
#endif

typedef struct RuTagList* TagList;
typedef struct RuTag* Tag; /* null is "no tag"; every operation accepts it */

/* Statuses of the tag library (outside the driver's range). */
#define RU_ERR_NO_MEMORY   (-16001)
#define RU_ERR_NO_TAG      (-16002) /* a null tag, or a tag without a value */
#define RU_ERR_BAD_TYPE    (-16003) /* a field type the tag does not hold */
#define RU_ERR_RANGE       (-16004) /* index or count outside the tag's data */
#define RU_ERR_DUPLICATE   (-16005) /* the list already holds a tag of that number */
#define RU_ERR_BAD_ARGUMENT (-16006)

RUREDORI_API int32_t TagListCreate(TagList* out);
RUREDORI_API int32_t TagListFree(TagList list);
RUREDORI_API Tag TagCreate(int32_t number, int32_t fieldType, int32_t reserved);
/* Takes ownership of the tag on success; on failure the tag stays the caller's. */
RUREDORI_API int32_t TagListAdd(TagList list, Tag tag);
RUREDORI_API Tag TagListFind(TagList list, int32_t number);
RUREDORI_API int32_t TagListCount(TagList list);
RUREDORI_API Tag TagListItem(TagList list, int32_t index);
/* Frees a tag that was never added to a list. */
RUREDORI_API int32_t TagFree(Tag tag);

RUREDORI_API int32_t TagGetNumber(Tag tag);
RUREDORI_API int32_t TagGetType(Tag tag);
RUREDORI_API int32_t TagGetCount(Tag tag); /* values held (characters for ASCII) */

/* The first value as 32 bits: LONG, SHORT, the numerator of a RATIONAL. */
RUREDORI_API int32_t TagGetLong(Tag tag, int32_t* out);
RUREDORI_API int32_t TagSetLong(Tag tag, int32_t value);
/* A pointer-wide value, for tags that carry an address (TAG_STREAM_BASE). */
RUREDORI_API int32_t TagGetAddress(Tag tag, const void** out);
RUREDORI_API int32_t TagSetAddress(Tag tag, const void* value);
/* Values index .. index+count-1 of the given type. ASCII reads copy at most
 * count bytes and always terminate within them; ASCII writes take a
 * NUL-terminated text (count is its room, the text stops at its NUL). */
RUREDORI_API int32_t TagGetData(Tag tag, int32_t index, int32_t fieldType, int32_t count, void* buffer);
RUREDORI_API int32_t TagSetData(Tag tag, int32_t index, int32_t fieldType, int32_t count, const void* values);
RUREDORI_API int32_t TagGetFlags(Tag tag, uint32_t* out);
RUREDORI_API int32_t TagSetFlags(Tag tag, uint32_t flags);

/* ---- Format tables ----
 * A driver describes its formats as descriptors: records of pointer-wide words
 * (word 1 holds the record's word count). The tag library counts and names them
 * for the host. */
typedef uintptr_t RuFormatWord;

#define RU_DEFAULT_TAG_PAIRS 14
typedef struct RuDefaultTagSet {
    int32_t count;
    int32_t pairs[RU_DEFAULT_TAG_PAIRS][2]; /* tag number, value */
} RuDefaultTagSet;

/* Called by FormatTableName for a driver's default attributes. */
typedef int32_t (*RuDefaultTagsFn)(const uint32_t* formatRecord, int32_t unused, RuDefaultTagSet* out);

RUREDORI_API int32_t FormatTableCount(int32_t host1, int32_t host2, uint16_t* out,
                                      int32_t descriptorCount, const RuFormatWord* descriptors);
RUREDORI_API int32_t FormatTableName(int32_t host1, int32_t host2, int32_t host3, char* text,
                                     int32_t* out, int32_t descriptorCount,
                                     const RuFormatWord* descriptors, RuDefaultTagsFn defaults);

#ifdef __cplusplus
}
#endif

#endif
