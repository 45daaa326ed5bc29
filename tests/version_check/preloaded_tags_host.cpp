// A host that loads a tag library of its own choosing before the driver:
//   lum_preloaded_tags_host TAG_LIBRARY DRIVER [FOLDER]
// TAG_LIBRARY is opened first, by its path; the driver, opened next, binds to
// it because its soname is the one the driver needs, whatever the file is
// called. The host then changes to FOLDER, when given, and counts the
// driver's formats. Standard output: the file the driver's tag library
// functions come from, then the count.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace {

using FormatCountFn = int32_t (*)(int32_t, int32_t, uint16_t*);

int Fail(const char* step)
{
    std::fprintf(stderr, "preloaded_tags_host: %s: %s\n", step, dlerror());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: lum_preloaded_tags_host TAG_LIBRARY DRIVER [FOLDER]\n");
        return 2;
    }
    if (!dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL)) return Fail(argv[1]);
    void* driver = dlopen(argv[2], RTLD_NOW);
    if (!driver) return Fail(argv[2]);
    void* tagListCreate = dlsym(driver, "TagListCreate");
    auto count = reinterpret_cast<FormatCountFn>(dlsym(driver, "LumPdaGetFormatCount"));
    if (!tagListCreate || !count) return Fail("dlsym");
    if (argc == 4 && chdir(argv[3]) != 0) {
        std::perror(argv[3]);
        return 2;
    }

    Dl_info info{};
    std::printf("tag library: %s\n", dladdr(tagListCreate, &info) && info.dli_fname ? info.dli_fname : "(unknown)");
    uint16_t formats = 0xFFFF;
    const int32_t entries = count(0, 0, &formats);
    std::printf("formats: %d entries, %u descriptors\n", entries, static_cast<unsigned>(formats));
    return 0;
}
