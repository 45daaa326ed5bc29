// A small host: it loads the driver as a host does and lists the formats the
// driver describes, with every item of every entry, on standard output. Its
// arguments are actions, run in order:
//   list               the display name, the entry count and every entry
//   count              the entry count alone
//   name               entry 0's display name, with the status and out-values
//   replace FROM TO    renames file FROM to TO (to swap a library on disk)
// The first line names the file of the tag library this process loaded.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "lumpda.h"

namespace {

void PrintLoadedTagLibrary()
{
    Dl_info info{};
    const bool found = dladdr(reinterpret_cast<void*>(&TagListCreate), &info) != 0 && info.dli_fname;
    std::printf("tag library: %s\n", found ? info.dli_fname : "(unknown)");
}

int32_t Count()
{
    uint16_t formats = 0xFFFF; // the driver clears it first
    const int32_t entries = LumPdaGetFormatCount(0, 0, &formats);
    std::printf("formats: %d entries, %u descriptors\n", entries, static_cast<unsigned>(formats));
    return entries;
}

void PrintItem(int32_t entry, const char* label, int32_t item)
{
    char text[RU_FORMAT_TEXT_SIZE];
    int32_t number = 0;
    const int32_t status = LumPdaGetFormatName(entry, item, 0, text, &number);
    if (status == 0) std::printf("  %s: \"%s\" %#x\n", label, text, static_cast<unsigned>(number));
    else std::printf("  %s: status %d\n", label, status);
}

void PrintDefaults(int32_t entry)
{
    std::printf("  defaults:");
    int32_t value = 0;
    for (int32_t pair = 0;; ++pair) {
        const int32_t tag = LumPdaGetFormatName(entry, RU_FORMAT_ITEM_DEFAULT_TAG, pair, nullptr, &value);
        if (tag <= 0) break;
        std::printf(" %d=%d", tag, value);
    }
    std::printf("\n");
}

void List()
{
    char name[64];
    LumPdaGetName(name);
    std::printf("display name: %s\n", name);
    const int32_t entries = Count();
    for (int32_t entry = 0; entry < entries; ++entry) {
        std::printf("entry %d\n", entry);
        PrintItem(entry, "name", RU_FORMAT_ITEM_NAME);
        PrintItem(entry, "pattern", RU_FORMAT_ITEM_PATTERN);
        PrintItem(entry, "image type", RU_FORMAT_ITEM_IMAGE_TYPE);
        PrintItem(entry, "compression", RU_FORMAT_ITEM_COMPRESSION);
        PrintDefaults(entry);
    }
}

void Name()
{
    char text[RU_FORMAT_TEXT_SIZE] = "stale";
    int32_t number = -7;
    const int32_t status = LumPdaGetFormatName(0, RU_FORMAT_ITEM_NAME, 0, text, &number);
    std::printf("name: status %d, \"%s\", %d\n", status, text, number);
}

} // namespace

int main(int argc, char** argv)
{
    PrintLoadedTagLibrary();
    if (argc == 1) List();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "list") == 0) {
            List();
        } else if (std::strcmp(argv[i], "count") == 0) {
            Count();
        } else if (std::strcmp(argv[i], "name") == 0) {
            Name();
        } else if (std::strcmp(argv[i], "replace") == 0 && i + 2 < argc) {
            if (std::rename(argv[i + 1], argv[i + 2]) != 0) return 2;
            i += 2;
        } else {
            std::fprintf(stderr, "format_host: unknown action %s\n", argv[i]);
            return 2;
        }
        std::fflush(stdout);
    }
    return 0;
}
