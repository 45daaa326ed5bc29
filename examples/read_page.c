/* A host of the driver in C: opens a document for reading through the entry
 * table, prints its page's attributes, reads its data to the end through a
 * stream table of its own that counts the bytes it passes on.
 *   read_page FILE-OR-URL */
#include <lumpda.h>
#include <stdio.h>
#include <string.h>

static IOFns defaults; /* the table the instance came with */
static long streamBytes;

static int32_t CountingRead(StreamHandle handle, void* buffer, uint32_t count)
{
    int32_t got = defaults.Read(handle, buffer, count);
    if (got > 0) streamBytes += got;
    return got;
}

static int32_t LongTag(TagList tags, int32_t number)
{
    int32_t value = 0;
    TagGetLong(TagListFind(tags, number), &value);
    return value;
}

int main(int argc, char** argv)
{
    LumPdaEntryTable pda;
    int32_t setupValue, status;
    PdaInstance instance;
    PdaPage page;
    if (argc != 2) return 2;
    LumIFSetup(&setupValue, &pda);
    if ((status = pda.New(&instance)) != 0) return 1;

    TagList docTags = pda.DocTags(instance); /* the list comes filled: find a tag, then set it */
    TagSetData(TagListFind(docTags, TAG_DOC_NAME), 0, FIELD_ASCII, (int32_t)strlen(argv[1]) + 1, argv[1]);
    TagSetLong(TagListFind(docTags, TAG_OPEN_MODE), IO_OPEN_READ); /* the default would create the file */

    IOFns counting;
    pda.GetIOFns(instance, &defaults);
    counting = defaults;
    counting.Read = CountingRead;
    pda.SetIOFns(instance, &counting);

    if ((status = pda.DocOpen(instance)) != 0 || (status = pda.PageOpen(instance, &page, 1, PDA_PAGE_READ)) != 0) {
        fprintf(stderr, "%s: %s\n", argv[1], LumStatusName(status));
        pda.Free(instance);
        return 1;
    }
    TagList tags = pda.PageTags(page);
    uint32_t resolution[2] = {0, 1};
    TagGetData(TagListFind(tags, TAG_X_RESOLUTION), 0, FIELD_RATIONAL, 1, resolution);
    printf("compression %d, %d x %d pixels, %u dpi, fill order %d\n", LongTag(tags, TAG_COMPRESSION),
           LongTag(tags, TAG_IMAGE_WIDTH), LongTag(tags, TAG_IMAGE_LENGTH), resolution[0], LongTag(tags, TAG_FILL_ORDER));

    char buffer[32768]; /* counts come back in 16 bits: ask for at most 65535 */
    long data = 0;
    int32_t got;
    do { /* a read that brings less than asked met the end of the data */
        got = pda.PageRead(page, buffer, sizeof buffer);
        if (got > 0) data += got;
    } while (got == (int32_t)sizeof buffer);
    if (got < 0 && pda.Error(instance) != ERR_END_OF_DATA) {
        fprintf(stderr, "%s: %s\n", argv[1], LumStatusName(pda.Error(instance)));
        pda.Free(instance);
        return 1;
    }
    printf("%ld data bytes in %ld stream bytes\n", data, streamBytes);
    pda.Free(instance); /* closes the page and the document too */
    return 0;
}
