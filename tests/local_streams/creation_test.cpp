// Creating local files where something already stands: symbolic links that
// name no file yet, and existing files taken over with the read-only attribute.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "local_streams_fixture.h"
#include "pda_host.h"

namespace {

namespace fs = std::filesystem;

// Links made in order, from a name in the folder to a target as written ("@"
// at the start stands for the folder itself); then Create at "out.pda".
struct LinkCase {
    const char* label;
    std::vector<std::pair<std::string, std::string>> links;
    uint32_t attributes;
    int32_t status;       // 0: created
    const char* madeFile; // where the written bytes land; null: nothing is made
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.label; }

class CreateThroughLinks : public LocalStreams, public ::testing::WithParamInterface<LinkCase> {
protected:
    void MakeLinks()
    {
        for (const auto& [name, target] : GetParam().links) {
            fs::create_directories(fs::path(Path(name)).parent_path());
            const std::string written = target.starts_with("@") ? dir.path() + target.substr(1) : target;
            fs::create_symlink(written, Path(name));
        }
    }
};

TEST_P(CreateThroughLinks, MakeWhatTheLinkNamesOrEndWithAStatus)
{
    const LinkCase& c = GetParam();
    MakeLinks();
    const StreamHandle handle = Create(Path(c.links.front().first), c.attributes);
    if (c.status != 0) {
        EXPECT_EQ(handle, c.status);
    } else {
        ASSERT_GT(handle, 0);
        EXPECT_EQ(Write(handle, "page"), 0);
        EXPECT_EQ(io.Close(handle), 0);
    }
    if (c.madeFile) {
        EXPECT_EQ(FileContent(Path(c.madeFile)), "page");
    }
    // Nothing but the links and the file made, and every link is still a link.
    size_t entries = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        if (!fs::is_directory(entry.symlink_status())) ++entries;
    EXPECT_EQ(entries, c.links.size() + (c.madeFile ? 1 : 0));
    for (const auto& link : c.links) EXPECT_TRUE(fs::is_symlink(Path(link.first))) << link.first;
}

const LinkCase kLinkCases[] = {
    {"ToAFileInTheSameFolder", {{"out.pda", "real.pda"}}, 0, 0, "real.pda"},
    {"ToAFileRelativeToTheLinksFolder", {{"sub/out.pda", "real.pda"}}, 0, 0, "sub/real.pda"},
    {"ToAnAbsolutePath", {{"out.pda", "@/absolute.pda"}}, 0, 0, "absolute.pda"},
    {"ThroughAChainOfLinks", {{"out.pda", "middle"}, {"middle", "real.pda"}}, 0, 0, "real.pda"},
    {"IntoAMissingFolder", {{"out.pda", "nowhere/real.pda"}}, 0, ERR_FILE_NOT_FOUND, nullptr},
    {"InALoop", {{"out.pda", "other"}, {"other", "out.pda"}}, 0, ERR_FILE_NOT_FOUND, nullptr},
    {"WithCreateNewWhichRefusesAnyNameThatExists", {{"out.pda", "real.pda"}}, IO_CREATE_NEW, ERR_CREATE_FAILED,
     nullptr},
};

INSTANTIATE_TEST_SUITE_P(Links, CreateThroughLinks, ::testing::ValuesIn(kLinkCases), CaseLabel());

TEST_F(LocalStreams, ACreatedReadonlyFileBehindALinkHasNoWriteBits)
{
    fs::create_symlink("real.pda", Path("out.pda"));
    const StreamHandle handle = Create(Path("out.pda"), IO_CREATE_READONLY);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(Write(handle, "x"), ERR_ACCESS_DENIED);
    EXPECT_EQ(io.Close(handle), 0);
    struct stat st{};
    ASSERT_EQ(stat(Path("real.pda").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
}

// The open mode 0x30002 replaces any existing document: Create without CREATE_NEW.
TEST_F(LocalStreams, ADocumentReplacedThroughADanglingLinkIsWrittenWhereTheLinkPoints)
{
    fs::create_symlink("real.pda", Path("doc.pda"));
    const PdaHost::Bytes data = {1, 2, 3, 4, 5};
    ASSERT_EQ(PdaHost::WriteDocument(io, Path("doc.pda"), {}, data, {}, 0x30002), 0);
    EXPECT_TRUE(fs::is_symlink(Path("doc.pda")));
    PdaHost::Attributes attributes;
    PdaHost::Bytes readBack;
    EXPECT_EQ(PdaHost::ReadDocument(io, Path("real.pda"), &attributes, &readBack), 0);
    EXPECT_EQ(readBack, data);
}

// CREATE_ALWAYS empties the file and gives it the attribute, as over a new one.
TEST_F(LocalStreams, CreateWithTheReadonlyAttributeEmptiesAWritableFileAndLeavesItReadonly)
{
    const std::string path = MakeFile("old.pda", "old content");
    const StreamHandle handle = Create(path, IO_CREATE_READONLY);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(io.Seek(handle, 0, IO_SEEK_END), 0);
    EXPECT_EQ(Write(handle, "x"), ERR_ACCESS_DENIED) << "the handle reads only";
    EXPECT_EQ(io.Close(handle), 0);
    EXPECT_EQ(FileContent(path), "");
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
}

} // namespace
