/*
 * Sends a list of archive pages as one download, along two paths. The PDF is made inside the
 * response's content provider, which runs after SendPdf has returned, so a failure there can only
 * cut the chunks short. The TIFF is finished on disk before its provider is set, so its length is
 * known and a failure still reaches the caller as an exception.
 */
#include "document_downloads.h"

#include <fcntl.h>
#include <unistd.h>

#include <httplib.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "iiif_addresses.h"
#include "iiif_documents.h"
#include "lumpda_pdf.hpp"
#include "lumpda_status.h"

namespace lumpda::server {

namespace {

constexpr size_t kSendPiece = 1 << 16;

// Thrown when the client has gone: the document is not finished.
struct ClientGone {};

Document OpenInArchive(const ArchiveFolder& archive, const std::string& page)
{
    std::optional<Document> document = OpenPage(archive, page);
    if (!document) throw Error(ERR_OPEN_FAILED, page, "cannot open the page", "it is no longer in the archive");
    return std::move(*document);
}

// A name for the Save dialog: the title in plain ASCII for old clients (a
// '_' for each other character), and exactly in UTF-8 for the rest.
void NameDownload(httplib::Response& response, const std::string& title, const std::string& extension)
{
    std::string plain;
    for (unsigned char c : title) {
        // Quotes, backslashes and control characters become '_' too, so a title cannot end the
        // quoted file name or the header early. "Été" arrives as C3 89 74 C3 A9 and gives "_t_":
        // 89 and A9 are continuation bytes and add nothing.
        if (c < 0x80 && (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == ' ')) plain += static_cast<char>(c);
        else if ((c & 0xC0) != 0x80) plain += '_'; // one for each character, not for each of its bytes
    }
    response.set_header("Content-Disposition", "attachment; filename=\"" + plain + extension +
                                                   "\"; filename*=UTF-8''" + PercentEncoded(title + extension));
}

// A file without a name in the temporary folder, gone once closed.
int UnnamedFile()
{
    const char* folder = std::getenv("TMPDIR");
    const std::string where = folder && *folder ? folder : "/tmp";
    int fd = open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Only these two errors mean that unnamed files are not supported here. Any other, such as a
    // missing folder, is returned as -1 with errno kept for the caller to report.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR)) return fd;
    std::string pattern = where + "/lumpda-download-XXXXXX";
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    // With its name removed at once, the file lasts only as long as its descriptor, even if the
    // process dies.
    if (fd >= 0) unlink(pattern.c_str());
    return fd;
}

} // namespace

void SendPdf(const ArchiveFolder& archive, const std::vector<std::string>& pages, const std::string& title,
             httplib::Response& response)
{
    NameDownload(response, title, ".pdf");
    // The pages and the title are copied because the provider outlives this call; the archive is
    // only referred to.
    response.set_chunked_content_provider("application/pdf", [&archive, pages, title](size_t, httplib::DataSink& sink) {
        const PdfBytesWrite write = [&sink](std::span<const uint8_t> bytes) {
            // Throwing is how a failed write gets out of the export, since this callback returns
            // nothing.
            if (!sink.write(reinterpret_cast<const char*>(bytes.data()), bytes.size())) throw ClientGone{};
        };
        try {
            ExportPdfThrough(write, pages, {.title = title, .creationTime = {}},
                             [&archive](const std::string& page) { return OpenInArchive(archive, page); }, title);
        } catch (const ClientGone&) {
            return false;
        } catch (const Error&) {
            return false; // the chunks end unfinished, so the client sees no whole document
        }
        // Reached only after the whole export: this ends the chunks properly, which marks the
        // document as complete.
        sink.done();
        return true;
    });
}

void SendTiff(const ArchiveFolder& archive, const std::vector<std::string>& pages, const std::string& title,
              httplib::Response& response)
{
    const int made = UnnamedFile();
    if (made < 0) throw Error(ERR_CREATE_FAILED, "the TIFF of " + title, "cannot make a temporary file", std::strerror(errno), errno);
    // Shared because the provider must be copyable: the file closes with the last copy, or on the
    // way out if a page below throws.
    const auto fd = std::shared_ptr<int>(new int(made), [](int* held) {
        close(*held);
        delete held;
    });
    TiffWriter tiff = TiffWriter::ToDescriptor(*fd, title);
    for (const std::string& page : pages) tiff.Append(OpenInArchive(archive, page).ReadPage());
    // Closed before measuring, so that whatever this still writes counts in the length.
    tiff.Close();
    const off_t size = lseek(*fd, 0, SEEK_END);
    if (size < 0) throw Error(ERR_READ_FAILED, "the TIFF of " + title, "cannot measure it", std::strerror(errno), errno);
    NameDownload(response, title, ".tif");
    response.set_content_provider(static_cast<size_t>(size), "image/tiff",
                                  [fd](size_t offset, size_t length, httplib::DataSink& sink) {
        char piece[kSendPiece];
        // One piece for each call, and the library calls again from the next offset: 150000 bytes
        // go out as 65536, 65536 and 18928. A read that gives nothing ends the response as failed.
        const ssize_t got = pread(*fd, piece, std::min(length, sizeof piece), static_cast<off_t>(offset));
        return got > 0 && sink.write(piece, static_cast<size_t>(got));
    });
}

} // namespace lumpda::server
