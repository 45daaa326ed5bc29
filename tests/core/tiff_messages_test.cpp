// libtiff's messages about the library's TIFFs stay with the library: an
// application's own process-wide handlers are the ones libtiff calls for the
// application's TIFFs, before and after the library read and wrote its own,
// and never hear of the library's; the library's errors still name libtiff's
// cause.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "library_fixtures.h"
#include "lumpda.hpp"
#include "program_run.h"
#include "temp_dir.h"

namespace {

std::vector<std::string> applicationErrors;
std::vector<std::string> applicationWarnings;

std::string Text(const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

void ApplicationError(const char*, const char* format, va_list args) { applicationErrors.push_back(Text(format, args)); }
void ApplicationWarning(const char*, const char* format, va_list args)
{
    applicationWarnings.push_back(Text(format, args));
}

// The application's handlers while the test runs, the ones before it afterwards.
class ApplicationHandlers : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousError_ = TIFFSetErrorHandler(ApplicationError);
        previousWarning_ = TIFFSetWarningHandler(ApplicationWarning);
        applicationErrors.clear();
        applicationWarnings.clear();
    }
    void TearDown() override
    {
        TIFFSetErrorHandler(previousError_);
        TIFFSetWarningHandler(previousWarning_);
    }
    TIFFErrorHandler previousError_ = nullptr;
    TIFFErrorHandler previousWarning_ = nullptr;
    TempDir dir_;
};

TEST_F(ApplicationHandlers, StayTheApplicationsAndHearNothingOfTheLibrarys)
{
    const lumpda::Page page = G4Page(PatternBitmap(64, 40, 2));
    lumpda::ExportTiff(dir_.File("page.tif"), std::vector{page});
    EXPECT_EQ(lumpda::ImportTiff(dir_.File("page.tif")).size(), 1u);
    WriteFile(dir_.File("text.tif"), "not a TIFF at all");
    try {
        lumpda::ImportTiff(dir_.File("text.tif"));
        FAIL() << "imported";
    } catch (const lumpda::Error& e) {
        EXPECT_NE(e.reason().find("Not a TIFF"), std::string::npos) << e.what(); // libtiff's own words
    }
    // Data that ends early: the decoder's warning is the page's damage.
    std::vector<uint8_t> cut(page.data.begin(), page.data.begin() + static_cast<ptrdiff_t>(page.data.size() / 2));
    EXPECT_FALSE(lumpda::DecodePage(page.attributes, cut).damage.empty());
    EXPECT_TRUE(applicationErrors.empty()) << applicationErrors.front();
    EXPECT_TRUE(applicationWarnings.empty()) << applicationWarnings.front();

    // The application's own TIFF work reaches its own handlers.
    TIFF* notTiff = TIFFOpen(dir_.File("text.tif").c_str(), "r");
    EXPECT_EQ(notTiff, nullptr);
    ASSERT_EQ(applicationErrors.size(), 1u);
    EXPECT_NE(applicationErrors[0].find("Not a TIFF"), std::string::npos) << applicationErrors[0];
    TIFFWarning("application", "its own warning");
    EXPECT_EQ(applicationWarnings, std::vector<std::string>{"its own warning"});
}

} // namespace
