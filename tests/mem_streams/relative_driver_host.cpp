// A host that loads a copy of the driver by a relative path, lib/liblumpda.so
// from the folder it starts in, then changes to the folder named by its one
// argument and uses a mem:// name and an http: URL, which make the driver load
// its stream module and its internet library. Prints the file of each that
// the process then holds: "libroradad.so: PATH" and "liblumnet.so: PATH"
// ("-" for one not loaded).
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "lumpda.h"

namespace {

struct Search {
    const char* file; // "libNAME.so"
    std::string found = "-";
};

int Visit(struct dl_phdr_info* info, size_t, void* data)
{
    auto* search = static_cast<Search*>(data);
    const char* slash = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
    const char* file = slash ? slash + 1 : info->dlpi_name;
    if (file && std::strcmp(file, search->file) == 0) search->found = info->dlpi_name;
    return 0;
}

std::string LoadedFile(const char* file)
{
    Search search{file};
    dl_iterate_phdr(Visit, &search);
    return search.found;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER-TO-MOVE-TO\n", argv[0]);
        return 2;
    }
    void* driver = dlopen("lib/liblumpda.so", RTLD_NOW | RTLD_LOCAL);
    const auto create = driver ? reinterpret_cast<decltype(&LumPdaNew)>(dlsym(driver, "LumPdaNew")) : nullptr;
    const auto get = driver ? reinterpret_cast<decltype(&LumPdaGetIOFns)>(dlsym(driver, "LumPdaGetIOFns")) : nullptr;
    const auto release = driver ? reinterpret_cast<decltype(&LumPdaFree)>(dlsym(driver, "LumPdaFree")) : nullptr;
    PdaInstance instance = nullptr;
    IOFns io{};
    if (!create || !get || !release || create(&instance) != 0 || get(instance, &io) != 0) {
        std::fprintf(stderr, "lib/liblumpda.so cannot be loaded or used: %s\n", dlerror());
        return 1;
    }
    if (chdir(argv[1]) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const StreamHandle memory = io.Create("mem://relative", 0, 0, nullptr, 0);
    if (memory > 0) io.Close(memory);
    const StreamHandle url = io.Open("http://127.0.0.1:1/nothing.pda", 0, 0, nullptr, IO_OPEN_READ);
    if (url > 0) io.Close(url);
    release(instance);
    std::printf("libroradad.so: %s\nliblumnet.so: %s\n", LoadedFile("libroradad.so").c_str(),
                LoadedFile("liblumnet.so").c_str());
    return 0;
}
