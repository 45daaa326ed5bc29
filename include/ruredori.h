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
 * (RuFormatWord), laid one after the other in a table:
 *   word 0   RU_FORMAT_SIGNATURE
 *   word 1   the record's word count: where the next descriptor starts
 *   word 2   address of the name text: display name, a zero byte, file pattern, a zero byte
 *   word 3   the format identifier (what the host puts in TAG_FILE_FORMAT)
 *   word 4   1 when the driver reads the format
 *   word 5   1 when a document holds several pages, 0 for single-page formats
 *   word 6   1 when the driver writes the format
 *   word 7   number of image types; then for each: the address of its name, its
 *            code, the number of its compressions, and for each compression the
 *            address of its name and its TIFF Compression value
 *   further words up to the word count are zero.
 *
 * The host sees a table as a list of entries: one for each compression of each
 * image type of each descriptor, in the table's order, numbered from 0. */
typedef uintptr_t RuFormatWord;

#define RU_FORMAT_SIGNATURE  0xFFFF0001u
#define RU_FD_SIGNATURE      0
#define RU_FD_WORD_COUNT     1
#define RU_FD_NAME_TEXT      2
#define RU_FD_FORMAT_ID      3
#define RU_FD_READS          4
#define RU_FD_MULTI_PAGE     5
#define RU_FD_WRITES         6
#define RU_FD_IMAGE_TYPES    7

/* An entry as the tag library hands it to a driver's default-tag callback:
 * seven 32-bit words. */
#define RU_ENTRY_INDEX             0
#define RU_ENTRY_FORMAT_INDEX      1 /* the descriptor, from 0 */
#define RU_ENTRY_FORMAT_ID         2
#define RU_ENTRY_IMAGE_TYPE_INDEX  3 /* within the descriptor, from 0 */
#define RU_ENTRY_IMAGE_TYPE_CODE   4
#define RU_ENTRY_COMPRESSION_INDEX 5 /* within the image type, from 0 */
#define RU_ENTRY_COMPRESSION       6 /* TIFF Compression value */
#define RU_ENTRY_WORDS             7

#define RU_DEFAULT_TAG_PAIRS 14
typedef struct RuDefaultTagSet {
    int32_t count;
    int32_t pairs[RU_DEFAULT_TAG_PAIRS][2]; /* tag number, value */
} RuDefaultTagSet;

/* A driver's default attributes for a new document of one entry: fills out
 * (handed in zero-filled) and returns 0. The second argument is 0. */
typedef int32_t (*RuDefaultTagsFn)(const uint32_t* formatRecord, int32_t unused, RuDefaultTagSet* out);

/* What FormatTableName reports about an entry (its second host value). */
#define RU_FORMAT_ITEM_NAME        0 /* text: display name; *out: format identifier */
#define RU_FORMAT_ITEM_PATTERN     1 /* text: file pattern; *out: format identifier */
#define RU_FORMAT_ITEM_IMAGE_TYPE  2 /* text: image type name; *out: its code */
#define RU_FORMAT_ITEM_COMPRESSION 3 /* text: compression name; *out: TIFF Compression value */
#define RU_FORMAT_ITEM_DEFAULT_TAG 4 /* default pair number host3: result its tag number, *out its value */

#define RU_FORMAT_TEXT_SIZE 260 /* room a host gives FormatTableName's text, terminator included */
#define RU_ERR_DEFAULTS (-16007) /* the driver's default-tag callback failed */

/* The number of entries in a table of descriptorCount descriptors, or
 * RU_ERR_BAD_ARGUMENT when a descriptor is malformed. host1 and host2 are
 * reserved: hosts pass 0 and the tag library ignores them. When out is given
 * it receives the number of descriptors (formats) that have an entry. */
RUREDORI_API int32_t FormatTableCount(int32_t host1, int32_t host2, uint16_t* out,
                                      int32_t descriptorCount, const RuFormatWord* descriptors);

/* One item of one entry: host1 is the entry number (from 0), host2 the item
 * (RU_FORMAT_ITEM_*), host3 the default pair number for RU_FORMAT_ITEM_DEFAULT_TAG
 * (from 0; ignored otherwise). text, when given, receives the item's text (at
 * most RU_FORMAT_TEXT_SIZE bytes, cut to fit, always terminated; empty for a
 * default pair) and out, when given, its number. For a default pair the
 * driver's callback is called with the entry's record. Returns 0, or the tag
 * number of the default pair, or: RU_ERR_RANGE for an entry or pair number
 * beyond the last, RU_ERR_BAD_ARGUMENT for an unknown item or a malformed
 * descriptor, RU_ERR_DEFAULTS when the callback fails; text and out then hold
 * the empty text and 0. */
RUREDORI_API int32_t FormatTableName(int32_t host1, int32_t host2, int32_t host3, char* text,
                                     int32_t* out, int32_t descriptorCount,
                                     const RuFormatWord* descriptors, RuDefaultTagsFn defaults);

#ifdef __cplusplus
}
#endif

#endif
