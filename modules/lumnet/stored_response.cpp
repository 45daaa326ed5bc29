/*
 * Turns a response record into lines of text and back, and keeps that text in an extended
 * attribute of an open file. Writing goes through Format, reading through Parse, which gives up
 * the whole record at the first line it does not know. The table of text fields drives Format,
 * Parse and UpdateFrom alike, so a header added there is written, read and merged without further
 * code.
 */
#include "stored_response.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace lumnet {

namespace {

constexpr const char* kAttribute = "user.lumpda.response";
// Below what every file system with extended attributes holds for one file.
constexpr size_t kMaxRecordSize = 3072;
constexpr const char* kVersion = "lumpda-response 1";

// The record's header fields by name, in the order written.
struct TextField {
    const char* name;
    std::string StoredResponse::*member;
};
constexpr TextField kTextFields[] = {
    {"date", &StoredResponse::date},
    {"age", &StoredResponse::age},
    {"cache-control", &StoredResponse::cacheControl},
    {"expires", &StoredResponse::expires},
    {"etag", &StoredResponse::etag},
    {"last-modified", &StoredResponse::lastModified},
};

const TextField* FindTextField(const std::string& name)
{
    for (const TextField& field : kTextFields)
        if (name == field.name) return &field;
    return nullptr;
}

// The whole text must be one number that fits: "12x" fails because parsing stops at the x, and an
// overflow shows only in errno, which is cleared first since strtoll leaves an old error in place.
bool ParseNumber(const std::string& text, long long& number)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    number = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

std::optional<StoredResponse> Parse(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kVersion) return std::nullopt;
    StoredResponse r;
    while (std::getline(lines, line)) {
        // The first ": " ends the name, so a value may hold another one: in etag: "a: b" the value
        // is "a: b", quotes included.
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) return std::nullopt;
        const std::string name = line.substr(0, colon), value = line.substr(colon + 2);
        if (const TextField* field = FindTextField(name)) {
            r.*field->member = value;
            continue;
        }
        long long number = 0;
        if (!ParseNumber(value, number)) return std::nullopt;
        if (name == "received") r.received = static_cast<time_t>(number);
        else if (name == "ftp-size") r.ftpSize = number;
        else if (name == "ftp-time") r.ftpTime = number;
        else return std::nullopt;
    }
    return r;
}

std::string Format(const StoredResponse& r)
{
    std::string text = std::string(kVersion) + "\nreceived: " + std::to_string(r.received) + "\n";
    for (const TextField& field : kTextFields)
        if (!(r.*field.member).empty()) text += std::string(field.name) + ": " + r.*field.member + "\n";
    // A negative number means unknown and is left out; reading the record back then leaves the
    // default of -1.
    if (r.ftpSize >= 0) text += "ftp-size: " + std::to_string(r.ftpSize) + "\n";
    if (r.ftpTime >= 0) text += "ftp-time: " + std::to_string(r.ftpTime) + "\n";
    return text;
}

} // namespace

void StoredResponse::UpdateFrom(const StoredResponse& notModified)
{
    // The copy's age starts again from the 304's own Date and Age.
    received = notModified.received;
    date = notModified.date;
    age = notModified.age;
    // An empty field means the 304 did not send that header, so the stored value stays. Date and
    // Age were copied above even when empty, so that an old Age is not counted from the new time
    // of receipt.
    for (const TextField& field : kTextFields)
        if (!(notModified.*field.member).empty()) this->*field.member = notModified.*field.member;
}

std::optional<StoredResponse> ReadStoredResponse(int fd)
{
    char buffer[kMaxRecordSize];
    const ssize_t size = fgetxattr(fd, kAttribute, buffer, sizeof buffer);
    // An attribute larger than the buffer makes the call fail, so it counts as no record, like a
    // missing or empty one.
    if (size <= 0) return std::nullopt;
    return Parse(std::string(buffer, static_cast<size_t>(size)));
}

bool WriteStoredResponse(int fd, const StoredResponse& response)
{
    const std::string text = Format(response);
    // The limit is also the size of the read buffer: a longer record could be stored but not read
    // back.
    return text.size() <= kMaxRecordSize && fsetxattr(fd, kAttribute, text.data(), text.size(), 0) == 0;
}

} // namespace lumnet
