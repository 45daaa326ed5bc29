// The library's version resource, read by the drivers that check which version
// of the tag library they run with. RU_FILE_VERSION comes from the build.
#include "version_resource_format.h"

#ifndef RU_FILE_VERSION
#error "RU_FILE_VERSION names the version this build records"
#endif

namespace {
[[gnu::used, gnu::section(".lum_version")]] constexpr auto kVersionResource =
    version_resource::BuildVersionResource(RU_FILE_VERSION);
}
