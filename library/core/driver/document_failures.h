// Why the driver refused a document or its data, in words a user can act on.
//
// The driver reports a refusal as a bare status. The library's stream table
// has watched what the driver read before it gave up (watched_streams.h), and
// the system can say why a local file cannot be opened; from these the
// message tells what is wrong and where: "no such file", "is a folder, not a
// document", "not a PDA document (bad record at byte 27; ERR_BAD_FORMAT)".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lumpda.hpp"
#include "watched_streams.h"

// The error for a document open that failed with `status`. `name` is the
// name the driver was given, `shown` the name the message shows; `watch` saw
// the driver's reads; `reading` tells an open for reading from a creation.
lumpda::Error OpenRefusal(int32_t status, const std::string& name, const std::string& shown,
                          const StreamWatch& watch, bool reading);

// The error for a local file (a path or a file:// name) that the system
// will not let be read, failing with `status`: "no such file", "is a folder,
// not a document", "cannot be read: no permission", with the system's
// reason; none when the system sees nothing wrong with it.
std::optional<lumpda::Error> LocalFileRefusal(int32_t status, const std::string& name, const std::string& shown);

// The error for an output that exists where replacing it was not asked for.
lumpda::Error OutputExists(const std::string& shown);

// The error for the page data that the driver could not read with `status`
// ("the document is cut short (it ends after 90 bytes, inside the page data;
// ERR_SHORT_READ)").
lumpda::Error DataReadFailure(int32_t status, const std::string& shown, const StreamWatch& watch);
