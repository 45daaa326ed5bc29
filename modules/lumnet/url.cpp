/*
 * Resolves and normalises URLs with libcurl's URL parser, so that different spellings of one
 * address come out as the same string. Each function works on a parser handle of its own, changes
 * its parts and reads the whole URL back; whatever libcurl refuses on the way becomes an empty
 * result.
 */
#include "url.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

namespace lumnet {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

std::optional<std::string> GetPart(CURLU* url, CURLUPart part)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return std::nullopt;
    // libcurl allocated the text; owning it before the copy frees it even if making the string
    // throws.
    CurlText owned(text);
    return std::string(owned.get());
}

bool IsServedScheme(const std::string& scheme)
{
    static constexpr std::array<const char*, 3> kSchemes = {"http", "https", "ftp"};
    for (const char* served : kSchemes)
        if (scheme == served) return true;
    return false;
}

} // namespace

std::optional<std::string> CombineUrl(const char* base, const char* relative)
{
    UrlHandle url(curl_url());
    if (!url) return std::nullopt;
    if (base && *base && curl_url_set(url.get(), CURLUPART_URL, base, 0) != CURLUE_OK) return std::nullopt;
    // Setting a URL on a handle that holds one resolves it against that one.
    if (curl_url_set(url.get(), CURLUPART_URL, relative, 0) != CURLUE_OK) return std::nullopt;
    return GetPart(url.get(), CURLUPART_URL);
}

std::optional<std::string> CanonicalUrl(const char* url)
{
    UrlHandle parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url, 0) != CURLUE_OK) return std::nullopt;
    const std::optional<std::string> scheme = GetPart(parsed.get(), CURLUPART_SCHEME);
    if (!scheme || !IsServedScheme(*scheme)) return std::nullopt;
    std::optional<std::string> host = GetPart(parsed.get(), CURLUPART_HOST);
    if (!host) return std::nullopt;
    std::transform(host->begin(), host->end(), host->begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (curl_url_set(parsed.get(), CURLUPART_HOST, host->c_str(), 0) != CURLUE_OK ||
        curl_url_set(parsed.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK)
        return std::nullopt;
    return GetPart(parsed.get(), CURLUPART_URL);
}

} // namespace lumnet
