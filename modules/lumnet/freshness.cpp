/*
 * Decides from a stored response's headers whether its copy may be kept, served without asking, or
 * served stale. IsFresh weighs a lifetime, taken from the first source that gives one, against an
 * age estimated from the headers and the local clock. MayStore and MayServeStale depend on
 * Cache-Control alone. Nothing here keeps state, and malformed values lead towards asking the
 * server again.
 */
#include "freshness.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace lumnet {

namespace {

constexpr long long kMaxHeuristicLifetime = 24 * 60 * 60;
constexpr long long kHeuristicDivisor = 10; // the tenth RFC 9111, 4.2.2 suggests

// The directives of Cache-Control that a private cache obeys.
struct Directives {
    bool noStore = false;
    bool noCache = false;
    bool mustRevalidate = false;
    // Empty and -1 differ: empty lets Expires or the heuristic decide, while -1 ends the search
    // with a lifetime of zero.
    std::optional<long long> maxAge; // -1 when given but not a number: stale
};

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

bool NameIs(std::string_view name, const char* expected)
{
    // The view is not null-terminated, so the lengths are compared first; this also stops a mere
    // prefix from matching.
    return name.size() == std::char_traits<char>::length(expected) &&
           strncasecmp(name.data(), expected, name.size()) == 0;
}

long long ParseSeconds(std::string_view value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    // Twelve digits fit in a long long, so the conversion cannot overflow; longer numbers are cut
    // to their first twelve.
    const std::string digits(value.substr(0, 12)); // beyond any sensible lifetime
    return std::strtoll(digits.c_str(), nullptr, 10);
}

// Splits at commas and ignores names it does not know. When max-age is repeated, the last one
// counts.
Directives ParseCacheControl(std::string_view text)
{
    Directives directives;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view item = Trim(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const size_t equals = item.find('=');
        const std::string_view name = Trim(item.substr(0, equals));
        // A qualified no-cache="field" is taken as the whole response's.
        if (NameIs(name, "no-store")) directives.noStore = true;
        else if (NameIs(name, "no-cache")) directives.noCache = true;
        else if (NameIs(name, "must-revalidate")) directives.mustRevalidate = true;
        else if (NameIs(name, "max-age"))
            directives.maxAge = equals == std::string_view::npos ? -1 : ParseSeconds(Trim(item.substr(equals + 1)));
    }
    return directives;
}

// A date header as seconds since the epoch; nothing when absent or unreadable.
std::optional<time_t> ParseDate(const std::string& text)
{
    if (text.empty()) return std::nullopt;
    const time_t date = curl_getdate(text.c_str(), nullptr);
    if (date == -1) return std::nullopt;
    return date;
}

// A tenth of the time since the last change, at most a day: a file changed 100 hours earlier stays
// fresh for 10. A modification time after since gives a negative number, which becomes 0.
long long Heuristic(time_t since, time_t lastModified)
{
    return std::clamp<long long>((since - lastModified) / kHeuristicDivisor, 0, kMaxHeuristicLifetime);
}

// The order matters: no-cache beats max-age, which beats Expires, and the heuristic serves only
// when none of them is given.
long long FreshnessLifetime(const StoredResponse& response)
{
    const Directives directives = ParseCacheControl(response.cacheControl);
    if (directives.noCache) return 0;
    if (directives.maxAge) return std::max<long long>(*directives.maxAge, 0);
    const time_t date = ParseDate(response.date).value_or(response.received);
    if (!response.expires.empty()) {
        const std::optional<time_t> expires = ParseDate(response.expires);
        return expires ? std::max<long long>(*expires - date, 0) : 0; // an unreadable Expires is the past
    }
    if (const std::optional<time_t> lastModified = ParseDate(response.lastModified))
        return Heuristic(date, *lastModified);
    if (response.ftpTime >= 0) return Heuristic(response.received, static_cast<time_t>(response.ftpTime));
    return 0;
}

// RFC 9111, 4.2.3, with the delay of the request taken as none.
long long CurrentAge(const StoredResponse& response, time_t now)
{
    // A missing or unreadable Date counts as the time received, which makes the apparent age 0.
    const long long apparent = std::max<long long>(response.received - ParseDate(response.date).value_or(response.received), 0);
    const long long ageValue = std::max<long long>(ParseSeconds(Trim(response.age)), 0);
    const long long resident = std::max<long long>(now - response.received, 0);
    // Received 5 seconds after its Date with an Age of 20, then held for 100, a response is max(5,
    // 20) + 100 = 120 seconds old.
    return std::max(apparent, ageValue) + resident;
}

} // namespace

bool MayStore(const StoredResponse& response) { return !ParseCacheControl(response.cacheControl).noStore; }

bool IsFresh(const StoredResponse& response, time_t now)
{
    // Strictly greater, so a lifetime of 0 is stale even at age 0, and max-age=300 ends at age
    // 300.
    return FreshnessLifetime(response) > CurrentAge(response, now);
}

bool HasStrongLastModified(const StoredResponse& response)
{
    const std::optional<time_t> lastModified = ParseDate(response.lastModified);
    return lastModified && *lastModified < ParseDate(response.date).value_or(response.received);
}

bool MayServeStale(const StoredResponse& response)
{
    const Directives directives = ParseCacheControl(response.cacheControl);
    // A max-age that has run out does not forbid stale use; only these two directives do.
    return !directives.noCache && !directives.mustRevalidate;
}

} // namespace lumnet
