// A folder's pages sent as one document, made as it goes out: a PDF written
// straight into the response as chunks (the memory of one page), a
// multi-page TIFF written first into a file without a name, then sent from
// it with its length. Each page is opened inside the archive, as every
// other request opens it.
#pragma once

#include <string>
#include <vector>

#include "archive_folder.h"

namespace httplib {
struct Response;
}

namespace lumpda::server {

// The pages (names in the archive), at least one, under the download name
// `title` with the extension added. The archive lives as long as the response.
void SendPdf(const ArchiveFolder& archive, const std::vector<std::string>& pages, const std::string& title,
             httplib::Response& response);
// Throws lumpda::Error when the TIFF cannot be made (nothing is sent then).
void SendTiff(const ArchiveFolder& archive, const std::vector<std::string>& pages, const std::string& title,
              httplib::Response& response);

} // namespace lumpda::server
