// The library's libtiff handles from inside: each caps any one allocation
// libtiff makes for it, as libtiff's own tools do, and keeps the refusal as
// its own error.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tiff_handle.h"

// libtiff's checked allocation for a handle (exported, declared in its private header).
extern "C" void* _TIFFCheckMalloc(TIFF* tiff, tmsize_t count, tmsize_t size, const char* what);

namespace {

TEST(TiffHandle, AnAllocationAboveTheCapIsRefusedAndSaysSo)
{
    std::vector<uint8_t> bytes;
    TiffHandle tiff = OpenTiffInMemory(bytes, "w");
    ASSERT_TRUE(tiff) << tiff.TakeError();
    void* within = _TIFFCheckMalloc(tiff.get(), kTiffMaxSingleAllocation, 1, "a test");
    EXPECT_NE(within, nullptr);
    _TIFFfree(within);
    EXPECT_EQ(_TIFFCheckMalloc(tiff.get(), kTiffMaxSingleAllocation + 1, 1, "a test"), nullptr);
    EXPECT_NE(tiff.TakeError().find("a test"), std::string::npos);
    EXPECT_EQ(tiff.TakeError(), ""); // taken once
}

} // namespace
