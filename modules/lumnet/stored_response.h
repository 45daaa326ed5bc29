// What a cache entry keeps of the response that brought it: the headers that
// say how long it stays fresh and how to ask whether it changed (an ftp file's
// size and time stand for them), and when it was received. They are kept in
// an extended attribute of the entry itself, so that they always describe the
// bytes beside them: an entry replaced by another download brings its own.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace lumnet {

struct StoredResponse {
    time_t received = 0; // when the response (or the 304 that confirmed it) arrived
    std::string date;    // the response's headers, as sent; empty when absent
    std::string age;
    std::string cacheControl;
    std::string expires;
    std::string etag;
    std::string lastModified;
    long long ftpSize = -1; // an ftp file's size and modification time; -1 when unknown
    long long ftpTime = -1;

    // The headers of a 304 replace the stored ones they name (RFC 9111,
    // 4.3.4); its Date and Age, present or not, are the copy's now.
    void UpdateFrom(const StoredResponse& notModified);
};

// The record kept with the entry open on fd; nothing when it has none, or
// one that does not read as a record.
std::optional<StoredResponse> ReadStoredResponse(int fd);

// Keeps the record with the file open on fd; false when the file system
// keeps no extended attributes or the record is too large for one.
bool WriteStoredResponse(int fd, const StoredResponse& response);

} // namespace lumnet
