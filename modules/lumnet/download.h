// One transfer of a URL with libcurl: the body into a file, or the answer
// that the copy held is still the server's.
#pragma once

#include <string>

#include "stored_response.h"

namespace lumnet {

enum class FetchOutcome {
    Complete,    // the whole body was written: a 2xx response or a complete ftp transfer
    NotModified, // the server confirmed the copy described by the validators given
    Unreachable, // no answer: no connection, a timeout, a cut transfer, a server error (5xx)
    Failed,      // any other answer or failure: a 4xx, too large, a redirect refused
};

struct FetchResult {
    FetchOutcome outcome = FetchOutcome::Failed;
    StoredResponse response; // of a Complete or NotModified outcome, received now
};

// Fetches url, writing a new body to fd. With known, asks first whether the
// copy it describes changed: over http with If-None-Match from its ETag and
// If-Modified-Since from a Last-Modified a second or more before its Date
// (a later one would miss a change within the same second); over ftp by the file's
// size and modification time (SIZE and MDTM), the body transferred only when
// either differs. At most 2^31 - 1 bytes are taken, and no redirect from
// https to plain http is followed.
FetchResult Fetch(const std::string& url, const std::string& agent, const StoredResponse* known, int fd);

} // namespace lumnet
