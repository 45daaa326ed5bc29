// The tag library version check. The version is read once per process from the
// version resource of the loaded libruredori.so and kept in loadedMajor and
// loadedMinor:
//   -1 -1   not probed yet
//    0 -1   the library, its file or its version resource cannot be read at all
//    0  0   a version resource that yields no version
//   else    the version its version text gives
#include "lmdcom.h"

#include <climits>
#include <cstdio>
#include <memory>
#include <mutex>

#include "loaded_module.h"
#include "lummem.h"
#include "lumpda_status.h"
#include "version_resource.h"
#include "version_string.h"
#include "version_warning.h"

namespace {

constexpr char kTagLibraryModule[] = "ruredori";
constexpr char kTranslationQuery[] = "\\VarFileInfo\\Translation";
constexpr char kFileVersionQuery[] = "\\StringFileInfo\\%04x%04x\\FileVersion";

int32_t loadedMajor = -1;
int32_t loadedMinor = -1;
std::once_flag probeOnce;

struct BlockRelease {
    void operator()(void* block) const { LumMemFree(block); }
};

// Steps on a loaded resource block: the first translation names the version
// text to read. A query that fails leaves the version unreadable; one that
// yields nothing leaves "no version".
void ReadVersionFromBlock(const void* block)
{
    const void* value = nullptr;
    uint32_t length = 0;
    if (!platform::VerQueryValue(block, kTranslationQuery, &value, &length)) {
        loadedMinor = -1;
        return;
    }
    if (length < 4) return;
    const auto* translation = static_cast<const unsigned char*>(value);
    const unsigned language = translation[0] | (translation[1] << 8);
    const unsigned codePage = translation[2] | (translation[3] << 8);
    char query[64];
    std::snprintf(query, sizeof query, kFileVersionQuery, language, codePage);
    if (!platform::VerQueryValue(block, query, &value, &length)) {
        loadedMinor = -1;
        return;
    }
    if (length == 0) return;
    ParseVersionString(static_cast<const char*>(value), length, &loadedMajor, &loadedMinor);
}

enum class Verdict { kAccept, kNoVersion, kTooOld };

Verdict Decide(int16_t requiredMajor, int16_t requiredMinor)
{
    if (loadedMinor == -1) return Verdict::kAccept; // not probed, or unreadable
    if (loadedMajor == 0 && loadedMinor == 0) return Verdict::kNoVersion;
    if (loadedMajor != requiredMajor) return loadedMajor > requiredMajor ? Verdict::kAccept : Verdict::kTooOld;
    return loadedMinor >= requiredMinor ? Verdict::kAccept : Verdict::kTooOld;
}

} // namespace

void ProbeTagLibraryVersion()
{
    loadedMajor = 0;
    loadedMinor = 0;
    char path[PATH_MAX];
    uint32_t size = 0;
    if (!platform::GetLoadedModuleFileName(kTagLibraryModule, path, sizeof path) ||
        (size = platform::GetFileVersionInfoSize(path)) == 0) {
        loadedMinor = -1;
        return;
    }
    std::unique_ptr<void, BlockRelease> block(LumMemAlloc(LUMMEM_ZERO_FILL, size));
    if (!block) {
        loadedMinor = -1;
        return;
    }
    if (platform::GetFileVersionInfo(path, size, block.get())) ReadVersionFromBlock(block.get());
}

void EnsureTagLibraryVersion()
{
    std::call_once(probeOnce, [] {
        if (loadedMajor == -1 && loadedMinor == -1) ProbeTagLibraryVersion();
    });
}

int32_t CheckTagLibraryVersion(int16_t requiredMajor, int16_t requiredMinor, const char* displayName)
{
    EnsureTagLibraryVersion();
    const Verdict verdict = Decide(requiredMajor, requiredMinor);
    if (verdict == Verdict::kAccept) return 0;
    WarnTagLibraryVersion(displayName, {requiredMajor, requiredMinor, verdict == Verdict::kTooOld,
                                        loadedMajor, loadedMinor});
    return ERR_TAG_LIBRARY_VERSION;
}
