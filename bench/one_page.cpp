// One page transfer and nothing else, for counting system calls with strace:
//   bench_one_page write|read driver|plain|tiff|none SIZE HOST_BUFFER FILE
// "none" does no transfer, so that its count is the program's own start-up.
// A read reads FILE as written by a write of the same variant.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver_host.h"
#include "page_bytes.h"
#include "pda_layout.h"
#include "plain_syscalls.h"
#include "tiff_raw.h"

namespace {
int Transfer(const std::string& direction, const std::string& variant, size_t size, size_t hostBuffer,
             const char* path)
{
    const std::vector<uint8_t> page = MakePageBytes(size);
    std::vector<uint8_t> buffer(variant == "tiff" ? size : hostBuffer);
    const bool writing = direction == "write";
    if (variant == "none") return 0;
    if (variant == "driver") {
        const DriverHost host;
        return writing ? host.WritePage(path, page.data(), size, hostBuffer)
                       : host.ReadPage(path, buffer.data(), hostBuffer);
    }
    if (variant == "plain")
        return writing ? PlainWriteFile(path, pda_layout::PdaFileBytes(page.data(), size, hostBuffer))
                       : (PlainReadFile(path) > 0 ? 0 : -1);
    if (variant == "tiff")
        return writing ? TiffWritePage(path, page.data(), size, hostBuffer)
                       : (TiffReadPage(path, buffer.data(), size) == static_cast<int64_t>(size) ? 0 : -1);
    return -1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s write|read driver|plain|tiff|none SIZE HOST_BUFFER FILE\n", argv[0]);
        return 2;
    }
    const int status = Transfer(argv[1], argv[2], std::strtoul(argv[3], nullptr, 10),
                                std::strtoul(argv[4], nullptr, 10), argv[5]);
    if (status != 0) std::fprintf(stderr, "%s %s failed: %d\n", argv[1], argv[2], status);
    return status == 0 ? 0 : 1;
}
