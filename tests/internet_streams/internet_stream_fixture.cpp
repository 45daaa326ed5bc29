#include "internet_stream_fixture.h"

#include <dlfcn.h>

#include <cstring>

#include "internet_streams.h"
#include "lumpda_status.h"
#include "stream_name.h"

namespace {

// The sanitizers make every dlopen their own call, so a bare library
// name is no longer looked up along this program's run path. Holding the
// library open lets the driver's lookup by name find it as a loaded library.
void HoldInternetLibraryOpenUnderSanitizer()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static void* held = dlopen(LUM_LIB_DIR "/liblumnet.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(held, nullptr);
#endif
}

} // namespace

UrlStream::~UrlStream() { InternetStreamRelease(&record); }

void InternetStreamTest::SetUp()
{
    HoldInternetLibraryOpenUnderSanitizer();
    ServedFilesTest::SetUp();
}

std::unique_ptr<UrlStream> InternetStreamTest::OpenUrl(const std::string& name, const char* base)
{
    auto stream = std::make_unique<UrlStream>();
    char normalised[kWorkingNameCapacity] = {};
    char combined[kWorkingNameCapacity] = {};
    std::strncpy(normalised, name.c_str(), sizeof normalised - 1);
    std::strncpy(combined, name.c_str(), sizeof combined - 1);
    NormaliseStreamName(normalised);
    InternetPrepareName(&stream->record, normalised, base, combined, sizeof combined);
    stream->status = IsInternetName(combined) ? InternetStreamOpen(&stream->record, combined) : ERR_OPEN_FAILED;
    return stream;
}

std::vector<char> ReadToEnd(StreamRecord& record, uint32_t piece)
{
    std::vector<char> bytes;
    std::vector<char> buffer(piece);
    for (;;) {
        const int32_t n = InternetStreamRead(&record, buffer.data(), piece);
        EXPECT_GE(n, 0);
        if (n <= 0) break;
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
    }
    return bytes;
}
