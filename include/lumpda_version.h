/* The version of the PDA driver and of its application library, for
 * compile-time checks: #if LUMPDA_VERSION >= LUMPDA_VERSION_OF(1, 1, 0). */
#ifndef LUMPDA_VERSION_H
#define LUMPDA_VERSION_H

#define LUMPDA_VERSION_MAJOR 1
#define LUMPDA_VERSION_MINOR 0
#define LUMPDA_VERSION_PATCH 0
#define LUMPDA_VERSION_STRING "1.0.0"

#define LUMPDA_VERSION_OF(major, minor, patch) ((major) * 10000 + (minor) * 100 + (patch))
#define LUMPDA_VERSION LUMPDA_VERSION_OF(LUMPDA_VERSION_MAJOR, LUMPDA_VERSION_MINOR, LUMPDA_VERSION_PATCH)

#endif
