// The images of the archive's pages that requests ask for, made on demand
// and kept in memory within a bound: each answer's encoded bytes, and each
// page decoded whole (when it is small enough) so that all its tiles cost
// one decode. What is kept is told apart by the page file's identity
// (device, inode, size, times of change), so that a page replaced on disk
// is made again. Requests for the same image that come together make it once.
#pragma once

#include <memory>
#include <string>

#include "archive_folder.h"
#include "bounded_cache.h"
#include "image_turn.h"
#include "lumpda.hpp"

namespace lumpda::server {

struct EncodedImage {
    std::string bytes;
    std::string contentType;
};

class PageImages {
public:
    enum class Outcome { Made, NoSuchPage, BadRequest, Unreadable };
    struct Answer {
        Outcome outcome = Outcome::Made;
        std::shared_ptr<const EncodedImage> image; // when made
        std::string problem;                       // for a bad request
    };

    // `cacheBytes` bounds what is kept, answers and decoded pages together;
    // each image is made holding one of `turns`.
    PageImages(const ArchiveFolder& archive, size_t cacheBytes, ImageTurns& turns);

    // The image of the page for the four parameters of an Image API request
    // ({region}/{size}/{rotation}/{quality}.{format}).
    Answer Image(const std::string& page, const std::string& region, const std::string& size,
                 const std::string& rotation, const std::string& qualityAndFormat);

private:
    std::shared_ptr<const EncodedImage> Make(int fd, const std::string& identity, const std::string& page,
                                             const std::string& region, const std::string& size,
                                             const std::string& rotation, const std::string& qualityAndFormat);

    const ArchiveFolder& archive_;
    ImageTurns& turns_;
    BoundedCache<EncodedImage> answers_;
    BoundedCache<Bitmap> pages_;
};

} // namespace lumpda::server
