#include "lumpda_batch.hpp"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The run of digits at the start of the text.
std::string_view DigitRun(std::string_view text)
{
    size_t end = 0;
    while (end < text.size() && IsDigit(text[end])) ++end;
    return text.substr(0, end);
}

std::string_view WithoutLeadingZeros(std::string_view digits)
{
    size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view{} : digits.substr(first);
}

// <0, 0 or >0 as the value of digit run a is below, equal to or above b's.
int CompareValues(std::string_view a, std::string_view b)
{
    std::string_view x = WithoutLeadingZeros(a);
    std::string_view y = WithoutLeadingZeros(b);
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

} // namespace

namespace lumpda {

bool NaturalLess(std::string_view a, std::string_view b)
{
    int tie = 0; // the first difference of leading zeros, used when all else is equal
    while (!a.empty() && !b.empty()) {
        if (IsDigit(a.front()) && IsDigit(b.front())) {
            std::string_view x = DigitRun(a);
            std::string_view y = DigitRun(b);
            if (int order = CompareValues(x, y); order != 0) return order < 0;
            if (tie == 0 && x.size() != y.size()) tie = x.size() < y.size() ? -1 : 1;
            a.remove_prefix(x.size());
            b.remove_prefix(y.size());
            continue;
        }
        if (a.front() != b.front())
            return static_cast<unsigned char>(a.front()) < static_cast<unsigned char>(b.front());
        a.remove_prefix(1);
        b.remove_prefix(1);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return tie < 0;
}

} // namespace lumpda
