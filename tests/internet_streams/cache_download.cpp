// Downloads one URL into the cache through liblumnet.so, in a process of its
// own that a test can kill in the middle of the download.
//   lum_cache_download URL      exit 0 when the URL opened, 1 when not
#include <dlfcn.h>

#include "lumnet.h"

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    void* library = dlopen(LUM_LIB_DIR "/liblumnet.so", RTLD_NOW | RTLD_LOCAL);
    if (!library) return 1;
    auto* open = reinterpret_cast<decltype(LumNetOpen)*>(dlsym(library, LUMNET_OPEN_ENTRY));
    auto* openUrl = reinterpret_cast<decltype(LumNetOpenUrl)*>(dlsym(library, LUMNET_OPEN_URL_ENTRY));
    auto* closeHandle = reinterpret_cast<decltype(LumNetCloseHandle)*>(dlsym(library, LUMNET_CLOSE_HANDLE_ENTRY));
    if (!open || !openUrl || !closeHandle) return 1;
    LumNetHandle* session = open("LumFile", 0);
    LumNetHandle* resource = session ? openUrl(session, argv[1]) : nullptr;
    if (resource) closeHandle(resource);
    if (session) closeHandle(session);
    dlclose(library);
    return resource ? 0 : 1;
}
