#include "page_images.h"

#include <sys/stat.h>
#include <unistd.h>

#include "image_encoding.h"
#include "image_request.h"
#include "region_image.h"

namespace lumpda::server {

namespace {

// Of the bound, half for answers and half for decoded pages; no one answer
// may take more than an eighth of its half, no one page more than a quarter,
// so that a few large ones do not push out all the others. A page larger
// than that is decoded row by row for each request, within the memory of the image.
constexpr size_t kAnswerShare = 8;
constexpr size_t kPageShare = 4;

// A bad request found while making the image: reaches every thread waiting for it.
struct BadImageRequest {
    std::string problem;
};

// The descriptor of the page's file, closed when it goes.
struct PageFile {
    int fd;
    explicit PageFile(int descriptor) : fd(descriptor) {}
    ~PageFile()
    {
        if (fd >= 0) close(fd);
    }
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;
};

// What tells this version of the file from any other: another file, or the
// same one written again, differs in one of these.
std::string Identity(int fd)
{
    struct stat status {};
    if (fstat(fd, &status) != 0) return "";
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
           std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) + "." +
           std::to_string(status.st_mtim.tv_nsec) + ":" + std::to_string(status.st_ctim.tv_sec) + "." +
           std::to_string(status.st_ctim.tv_nsec);
}

} // namespace

PageImages::PageImages(const ArchiveFolder& archive, size_t cacheBytes, ImageTurns& turns)
    : archive_(archive), turns_(turns),
      answers_(cacheBytes / 2, cacheBytes / 2 / kAnswerShare,
               [](const EncodedImage& image) { return image.bytes.size() + sizeof image; }),
      pages_(cacheBytes / 2, cacheBytes / 2 / kPageShare,
             [](const Bitmap& page) { return page.bits().size() + sizeof page; })
{
}

PageImages::Answer PageImages::Image(const std::string& page, const std::string& region, const std::string& size,
                                     const std::string& rotation, const std::string& qualityAndFormat)
{
    const PageFile file(IsPageName(page) ? archive_.OpenFile(page) : -1);
    const std::string identity = file.fd < 0 ? "" : Identity(file.fd);
    if (identity.empty()) return {Outcome::NoSuchPage, nullptr, ""};
    const std::string key = identity + "|" + region + "/" + size + "/" + rotation + "/" + qualityAndFormat;
    try {
        return {Outcome::Made, answers_.GetOrMake(key, [&] {
                    return Make(file.fd, identity, page, region, size, rotation, qualityAndFormat);
                }), ""};
    } catch (const BadImageRequest& bad) {
        return {Outcome::BadRequest, nullptr, bad.problem};
    } catch (const Error&) {
        return {Outcome::Unreadable, nullptr, ""};
    }
}

std::shared_ptr<const EncodedImage> PageImages::Make(int fd, const std::string& identity, const std::string& page,
                                                     const std::string& region, const std::string& size,
                                                     const std::string& rotation,
                                                     const std::string& qualityAndFormat)
{
    Document document = Document::FromDescriptor(fd, page);
    const PageAttributes& attributes = document.attributes();
    ImageRequest asked;
    const std::string problem =
        ParseImageRequest(region, size, rotation, qualityAndFormat, attributes.width, attributes.length, asked);
    if (!problem.empty()) throw BadImageRequest{problem};
    const ImageTurn turn(turns_);
    GreyImage image;
    const uint64_t pageBytes = (uint64_t{static_cast<uint32_t>(attributes.width)} + 7) / 8 *
                               static_cast<uint32_t>(attributes.length);
    if (pageBytes <= pages_.largest()) {
        const auto decoded = pages_.GetOrMake(identity, [&] { return std::make_shared<const Bitmap>(document.Decode()); });
        PageRows rows(*decoded);
        image = MakeRegionImage(rows, asked);
    } else {
        RowDecoder decoder = document.Rows();
        PageRows rows(decoder);
        image = MakeRegionImage(rows, asked);
    }
    auto answer = std::make_shared<EncodedImage>();
    if (asked.format == ImageFormat::Png) answer->bytes = EncodePng(image), answer->contentType = "image/png";
    else answer->bytes = EncodeJpeg(image), answer->contentType = "image/jpeg";
    return answer;
}

} // namespace lumpda::server
