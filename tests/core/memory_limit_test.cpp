// pdatool check and render in a process whose address space is far smaller
// than the pages they read: they need a row's memory, not the page's, and a
// page that claims more than its data holds takes nothing in proportion to
// its claim.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <tiffio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lumpda.hpp"
#include "pda_bytes.h"
#include "program_run.h"
#include "temp_dir.h"

namespace {

using namespace PdaBytes;

// Far below the 1.25 GB of a 99999 by 99999 page, far above what pdatool
// needs for itself.
constexpr rlim_t kAddressSpace = rlim_t{400} << 20;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true; // the sanitizers reserve terabytes of address space
#else
constexpr bool kSanitized = false;
#endif

// Runs pdatool with its address space limited; its exit status and standard error.
RunResult RunLimited(const TempDir& dir, const std::vector<std::string>& args)
{
    const std::string errPath = dir.File("stderr.txt");
    pid_t pid = fork();
    if (pid == 0) {
        struct rlimit limit = {kAddressSpace, kAddressSpace};
        setrlimit(RLIMIT_AS, &limit);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int none = open("/dev/null", O_RDWR);
        dup2(none, STDIN_FILENO);
        dup2(none, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        std::vector<char*> argv;
        std::string program = LUM_BIN_DIR "/pdatool";
        argv.push_back(program.data());
        std::vector<std::string> copies = args;
        for (std::string& arg : copies) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult result;
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.err = ReadFile(errPath);
    return result;
}

// The page header record of a Group 4 page of 99999 by 99999 pixels at 1200 dpi.
Bytes HugePageHeader()
{
    PageHeaderFields header;
    header.type = 2;
    header.divisor = 1;
    header.widthUnits = 99999;
    header.lengthUnits = 99999;
    return HeaderRecord(header);
}

// Group 4 data of an all-white page: each row is one vertical-mode code "1"
// against the white row above, and the end of the facsimile block follows.
Bytes WhiteGroup4(uint32_t rows)
{
    Bytes data(rows / 8, 0xFF);
    uint32_t bits = rows % 8;
    uint64_t tail = (uint64_t{1} << bits) - 1; // the last rows' codes
    tail = (tail << 24) | 0x001001;            // EOFB: two EOL codes, 000000000001 000000000001
    int tailBits = static_cast<int>(bits) + 24;
    for (int shift = tailBits - 8; shift > -8; shift -= 8)
        data.push_back(static_cast<uint8_t>(shift >= 0 ? tail >> shift : tail << -shift));
    return data;
}

class MemoryLimit : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (kSanitized) GTEST_SKIP() << "an address-space limit cannot hold a sanitized program";
    }
    TempDir dir_;
};

TEST_F(MemoryLimit, APageClaimingMoreThanItsDataTakesNoPagesMemory)
{
    // 28 bytes: a page header record for 99999 by 99999 pixels, no data.
    const Bytes claim = Cat({HugePageHeader(), EndMarks()});
    ASSERT_EQ(claim.size(), 28u);
    WriteFile(dir_.File("claim.pda"), std::string(claim.begin(), claim.end()));
    for (std::vector<std::string> args : {std::vector<std::string>{"check", dir_.File("claim.pda")},
                                          {"render", "--scale", "0.015625", dir_.File("claim.pda"), "-o",
                                           dir_.File("claim.png")},
                                          {"check", "-j", "4", dir_.File("claim.pda"), dir_.File("claim.pda"),
                                           dir_.File("claim.pda"), dir_.File("claim.pda")}}) {
        RunResult r = RunLimited(dir_, args);
        EXPECT_EQ(r.exitStatus, 1) << args[0] << "\n" << r.err;
        EXPECT_NE(r.err.find("claim.pda: the image data is damaged ("), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("memory"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(FileExists(dir_.File("claim.png"))) << "render draws paper where nothing decodes";
}

// A TIFF page whose strip a PDA page cannot hold as it is (min-is-black) is
// decoded and coded again as Group 4 a row at a time: three bytes of data
// for 99999 by 99999 pixels make a damaged page, stored with a warning,
// without the page's memory.
TEST_F(MemoryLimit, ATiffPageIsCodedAgainARowAtATime)
{
    TIFF* tiff = TIFFOpen(dir_.File("claim.tif").c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 99999u);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 99999u);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 99999u);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 1200.0f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 1200.0f);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    uint8_t data[3] = {0x12, 0x34, 0x56};
    TIFFWriteRawStrip(tiff, 0, data, sizeof data);
    TIFFClose(tiff);

    RunResult r = RunLimited(dir_, {"from-tiff", dir_.File("claim.tif"), "-o", dir_.File("claim.pda")});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.err.find("claim.tif: warning: the image data is damaged"), std::string::npos) << r.err;
    lumpda::Document stored(dir_.File("claim.pda"));
    EXPECT_EQ(stored.attributes().width, 99999);
    EXPECT_EQ(stored.attributes().compression, lumpda::Compression::Group4);
}

TEST_F(MemoryLimit, AWholeHugePageIsCheckedAndRenderedARowAtATime)
{
    const Bytes data = WhiteGroup4(99999);
    const Bytes file = Cat({HugePageHeader(), Chunks(data, 2048), EndMarks()});
    WriteFile(dir_.File("white.pda"), std::string(file.begin(), file.end()));

    RunResult checked = RunLimited(dir_, {"check", dir_.File("white.pda")});
    EXPECT_EQ(checked.exitStatus, 0) << checked.err;
    RunResult rendered =
        RunLimited(dir_, {"render", "--scale", "0.015625", dir_.File("white.pda"), "-o", dir_.File("white.png")});
    EXPECT_EQ(rendered.exitStatus, 0) << rendered.err;
    EXPECT_TRUE(FileExists(dir_.File("white.png")));
}

} // namespace
