// Documents and TIFFs through a caller's descriptor: files at any offset,
// pipes, files opened for appending; readers of one descriptor independent
// of each other and of the caller; and "-" a name like any other.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "library_fixtures.h"
#include "lumpda.hpp"
#include "program_run.h"
#include "temp_dir.h"

namespace {

std::string AsText(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A descriptor closed when the object goes.
struct Fd {
    int fd;
    explicit Fd(int descriptor) : fd(descriptor) {}
    ~Fd()
    {
        if (fd >= 0) close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// The two ends of a pipe.
struct Pipe {
    Fd read{-1};
    Fd write{-1};
    Pipe()
    {
        int ends[2];
        EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
        read.fd = ends[0];
        write.fd = ends[1];
    }
};

// Everything the descriptor holds from its offset, until its writer closes it.
std::string ReadToEnd(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
    return text;
}

off_t OffsetOf(int fd) { return lseek(fd, 0, SEEK_CUR); }

class Descriptors : public ::testing::Test {
protected:
    const lumpda::Page page_ = G4Page(PatternBitmap(301, 97, 3));
    const std::string document_ = AsText(lumpda::WritePageToMemory(page_.attributes, page_.data));
    TempDir dir_;
};

// A document that starts part of the way into a file is read from the
// descriptor's offset, which stays where it was; the readers of one
// descriptor, reading by turns, and the caller's own reads do not disturb
// each other, and the documents outlive the caller's descriptor.
TEST_F(Descriptors, ReadersOfOneDescriptorAreIndependent)
{
    const std::string before = "some other bytes first";
    WriteFile(dir_.File("inside.bin"), before + document_ + "and some after");
    Fd file(open(dir_.File("inside.bin").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(lseek(file.fd, static_cast<off_t>(before.size()), SEEK_SET), static_cast<off_t>(before.size()));

    lumpda::Document first = lumpda::Document::FromDescriptor(file.fd, "inside.bin");
    lumpda::Document second = lumpda::Document::FromDescriptor(file.fd, "inside.bin");
    EXPECT_EQ(OffsetOf(file.fd), static_cast<off_t>(before.size()));
    std::vector<uint8_t> firstData(100);
    ASSERT_EQ(first.Read(firstData), 100u);
    EXPECT_EQ(second.ReadData(), page_.data);
    char caller[5];
    ASSERT_EQ(::read(file.fd, caller, sizeof caller), 5); // the caller reads on, from where it stood
    close(file.fd);
    file.fd = -1;
    std::vector<uint8_t> rest(page_.data.size());
    rest.resize(first.Read(rest));
    firstData.insert(firstData.end(), rest.begin(), rest.end());
    EXPECT_EQ(firstData, page_.data);
    EXPECT_EQ(first.attributes(), page_.attributes);
    EXPECT_EQ(second.name(), "inside.bin");
}

// A pipe cannot seek: its bytes are gathered whole, for a document and a TIFF alike.
TEST_F(Descriptors, APipeIsReadToItsEnd)
{
    const std::string tiff = AsText(lumpda::ExportTiffToMemory(std::vector{page_, page_}));
    for (const std::string* bytes : {&document_, &tiff}) {
        Pipe pipe;
        std::thread writer([&] {
            for (size_t done = 0; done < bytes->size();) {
                const ssize_t wrote = ::write(pipe.write.fd, bytes->data() + done, std::min<size_t>(1000, bytes->size() - done));
                if (wrote <= 0) break;
                done += static_cast<size_t>(wrote);
            }
            close(pipe.write.fd);
            pipe.write.fd = -1;
        });
        if (bytes == &document_) {
            EXPECT_EQ(lumpda::Document::FromDescriptor(pipe.read.fd, "pipe").ReadPage().data, page_.data);
        } else {
            lumpda::TiffReader reader = lumpda::TiffReader::FromDescriptor(pipe.read.fd, "pipe");
            EXPECT_EQ(reader.pageCount(), 2);
            EXPECT_EQ(reader.ReadPage(2).page.data, page_.data);
        }
        writer.join();
    }
}

// Writing makes the output whole, then writes it where the descriptor stands:
// after what a file holds, at the end of one opened for appending, into a pipe.
TEST_F(Descriptors, OutputsGoWhereTheDescriptorStands)
{
    const std::string tiff = AsText(lumpda::ExportTiffToMemory(std::vector{page_}));
    struct Case {
        const char* name;
        int flags;
        std::function<void(int fd)> write;
        const std::string& expected;
    };
    const Case cases[] = {
        {"document", O_WRONLY, [&](int fd) { lumpda::WritePageTo(fd, page_.attributes, page_.data); },
         document_},
        {"document appended", O_WRONLY | O_APPEND,
         [&](int fd) { lumpda::WritePageTo(fd, page_.attributes, page_.data); }, document_},
        {"TIFF", O_WRONLY, [&](int fd) { lumpda::ExportTiffTo(fd, std::vector{page_}); }, tiff},
        {"TIFF appended", O_WRONLY | O_APPEND,
         [&](int fd) { lumpda::ExportTiffTo(fd, std::vector{page_}); }, tiff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.File("out.bin");
        WriteFile(path, "head");
        Fd file(open(path.c_str(), c.flags | O_CLOEXEC));
        ASSERT_EQ(lseek(file.fd, 0, SEEK_END), 4);
        c.write(file.fd);
        EXPECT_EQ(OffsetOf(file.fd), static_cast<off_t>(4 + c.expected.size()));
        EXPECT_TRUE(ReadFile(path) == "head" + c.expected);

        Pipe pipe;
        std::string piped;
        std::thread reader([&] { piped = ReadToEnd(pipe.read.fd); });
        c.write(pipe.write.fd);
        close(pipe.write.fd);
        pipe.write.fd = -1;
        reader.join();
        EXPECT_TRUE(piped == c.expected);
    }
}

// What is refused writes nothing; a number that is no descriptor says so.
TEST_F(Descriptors, FailuresLeaveTheDescriptorAsItWas)
{
    Fd file(open(dir_.File("out.bin").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    lumpda::PageAttributes empty = page_.attributes;
    empty.width = 0;
    EXPECT_THROW(lumpda::WritePageTo(file.fd, empty, page_.data), lumpda::Error);
    EXPECT_THROW(lumpda::ExportTiffTo(file.fd, std::vector{lumpda::Page{empty, page_.data}}), lumpda::Error);
    EXPECT_THROW(lumpda::ExportTiffTo(file.fd, {}), lumpda::Error); // not even libtiff's header for no page
    EXPECT_EQ(ReadFile(dir_.File("out.bin")), "");

    const int closed = dup(file.fd);
    close(closed);
    for (int fd : {-1, closed}) {
        SCOPED_TRACE(fd);
        try {
            lumpda::Document::FromDescriptor(fd, "given");
            FAIL() << "read";
        } catch (const lumpda::Error& e) {
            EXPECT_EQ(e.status(), ERR_INVALID_PARAMETER);
            EXPECT_EQ(e.document(), "given");
            EXPECT_EQ(e.errorNumber(), EBADF) << e.what();
        }
        EXPECT_THROW(lumpda::TiffReader::FromDescriptor(fd), lumpda::Error);
        EXPECT_THROW(lumpda::WritePageTo(fd, page_.attributes, page_.data), lumpda::Error);
    }
    // Bytes that are no document or no TIFF are refused by the descriptor's name.
    WriteFile(dir_.File("text.bin"), "not a document, not a TIFF");
    Fd text(open(dir_.File("text.bin").c_str(), O_RDONLY | O_CLOEXEC));
    for (auto opening : {+[](int fd) { lumpda::Document::FromDescriptor(fd, "text"); },
                         +[](int fd) { lumpda::TiffReader::FromDescriptor(fd, "text"); }}) {
        try {
            opening(text.fd);
            FAIL() << "opened";
        } catch (const lumpda::Error& e) {
            EXPECT_EQ(e.status(), ERR_BAD_FORMAT) << e.what();
            EXPECT_EQ(e.document(), "text");
        }
    }
}

// Standard input and output are no concern of the library: "-" names a
// file in the working folder, for reading and writing, documents and TIFFs.
TEST_F(Descriptors, DashIsAFileName)
{
    const std::string home = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    Fd savedInput(dup(STDIN_FILENO));
    Fd empty(open("/dev/null", O_RDONLY | O_CLOEXEC));
    dup2(empty.fd, STDIN_FILENO); // what standard input holds is no document

    lumpda::WritePage("-", page_);
    EXPECT_TRUE(ReadFile(dir_.File("-")) == document_);
    EXPECT_EQ(lumpda::Document("-").ReadData(), page_.data);
    EXPECT_EQ(lumpda::Document("-").attributes(), page_.attributes);
    std::filesystem::remove(dir_.File("-"));
    lumpda::ExportTiff("-", std::vector{page_});
    EXPECT_EQ(lumpda::ImportTiff("-").at(0).page.data, page_.data);

    dup2(savedInput.fd, STDIN_FILENO);
    std::filesystem::current_path(home);
}

} // namespace
