/*
 * Turns a page list into ranges and tests page numbers against them. Ranges stay in the order
 * given and may overlap, since Contains scans them until one fits. For example, "1-3,5,8-" becomes
 * 1 to 3, 5 to 5 and 8 to INT64_MAX.
 */
#include <charconv>

#include "lumpda_batch.hpp"
#include "lumpda_status.h"

namespace lumpda {

namespace {

Error BadList(const std::string& list, const std::string& why)
{
    return Error(ERR_INVALID_PARAMETER, "", "'" + list + "' is not a list of pages such as 1-3,5,8-", why);
}

// A page number from 1; false when the text is not one.
bool ParsePage(std::string_view text, int64_t& page)
{
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), page);
    return error == std::errc() && end == text.data() + text.size() && page >= 1;
}

} // namespace

PageSelection PageSelection::Parse(const std::string& list)
{
    PageSelection selection;
    std::string_view rest = list;
    // The body runs at least once, so an empty list is refused as a bad item.
    do {
        size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        // Caught here because the empty rest would otherwise end the loop as if the list were
        // complete.
        if (comma != std::string_view::npos && rest.empty()) throw BadList(list, "it ends with a comma");
        size_t dash = item.find('-');
        int64_t first = 0;
        int64_t last = 0;
        // Without a dash, the substr takes the whole item. "-3" has nothing before its dash and is
        // refused.
        if (!ParsePage(item.substr(0, dash), first))
            throw BadList(list, "'" + std::string(item) + "' is not a page number from 1 or a range of them");
        if (dash == std::string_view::npos) last = first;
        else if (dash + 1 == item.size()) last = INT64_MAX; // "8-": to the end
        else if (!ParsePage(item.substr(dash + 1), last) || last < first)
            throw BadList(list, "'" + std::string(item) + "' is not a range from a page to a later one");
        selection.ranges_.emplace_back(first, last);
    } while (!rest.empty());
    return selection;
}

bool PageSelection::Contains(int64_t page) const
{
    // A selection without ranges takes every page; Parse never returns one.
    if (ranges_.empty()) return true;
    for (auto [first, last] : ranges_)
        if (page >= first && page <= last) return true;
    return false;
}

} // namespace lumpda
