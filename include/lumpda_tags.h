/* Tag numbers and field types that the PDA driver exchanges with its host. */
#ifndef LUMPDA_TAGS_H
#define LUMPDA_TAGS_H

/* Field types of the tag library. */
#define FIELD_ASCII    2
#define FIELD_SHORT    3
#define FIELD_LONG     4
#define FIELD_RATIONAL 5 /* two 32-bit words, numerator first */

/* Tag flags. */
#define TAG_FLAG_CHANGED   0x4 /* cleared on every tag of a page opened for reading */
#define TAG_FLAG_IN_STREAM 0x8 /* the tag's data lie in the document stream at its LONG value */

/* Document tags (the instance's tag list). */
#define TAG_DOC_NAME       4104 /* ASCII: document name, at most 260 characters */
#define TAG_FILE_FORMAT    2311 /* LONG: format identifier */
#define TAG_OPEN_MODE      2314 /* LONG: open flags below, plus stream access flags */
#define TAG_STREAM_USER    2323 /* LONG: third argument of the stream Open and Create */
#define TAG_STREAM_BASE    2324 /* address of a base name, or 0 (pointer-wide: TagSetAddress) */
#define TAG_REFUSED_OPTION 2329 /* LONG: nonzero makes document open fail */

#define PDA_FORMAT_ID          0x20000 /* TAG_FILE_FORMAT of this driver */
#define PDA_OPEN_NEVER_EXISTING 0x20000 /* TAG_OPEN_MODE: never open an existing document */
#define PDA_OPEN_CREATE         0x10000 /* TAG_OPEN_MODE: create one if none was opened */
#define PDA_STREAM_USER_LUMV    0x4C554D56 /* "LUMV", the default TAG_STREAM_USER */

/* A page tag of this driver, never made by it: LONG, the resolution divisor
 * (1 to 99) that a host writing a page wants stored, for the divisors that
 * whole dots per inch cannot name (1200 / 39 dpi is given as 30, which alone
 * stores 40). Taken at page close when 1200 / divisor is the XResolution
 * given; a divisor that does not agree with it fails the close with
 * ERR_INVALID_PARAMETER. Without it the divisor is 1200 / XResolution. */
#define TAG_PDA_DIVISOR 2330

/* Page tags, TIFF-numbered. */
#define TAG_IMAGE_WIDTH       256
#define TAG_IMAGE_LENGTH      257
#define TAG_BITS_PER_SAMPLE   258
#define TAG_COMPRESSION       259
#define TAG_PHOTOMETRIC       262
#define TAG_FILL_ORDER        266
#define TAG_SAMPLES_PER_PIXEL 277
#define TAG_X_RESOLUTION      282
#define TAG_Y_RESOLUTION      283
#define TAG_X_POSITION        286
#define TAG_Y_POSITION        287

/* TIFF Compression values a PDA page can carry. */
#define PDA_COMPRESSION_NONE 1
#define PDA_COMPRESSION_G3   3
#define PDA_COMPRESSION_G4   4

#endif
