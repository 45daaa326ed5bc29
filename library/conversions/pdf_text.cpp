/*
 * Turns text, numbers and times into the spellings a PDF uses. Text that is not plain ASCII passes
 * through CodePoints, which decodes UTF-8 and replaces what is malformed, and then Utf16Hex, which
 * splits large code points into surrogate pairs. The functions share no state, but CreationTime
 * reads the environment and the clock.
 */
#include "pdf_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Bytes from 0x80 up fail whether char is signed (they are negative) or not. Empty text passes and
// becomes "()".
bool PrintableAscii(const std::string& text)
{
    for (char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

void AddHexUnit(std::string& text, unsigned unit)
{
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", unit);
    text += digits;
}

} // namespace

std::u32string CodePoints(const std::string& utf8)
{
    std::u32string points;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte's high bits tell how many bytes follow: C3 has one, E2 two, F0 three. A
        // stray continuation byte such as 80 gives -1.
        const int more = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        char32_t point = more == 0 ? lead : more == 1 ? lead & 0x1F : more == 2 ? lead & 0x0F : lead & 0x07;
        bool ok = more >= 0 && i + static_cast<size_t>(more) < utf8.size() + (more == 0 ? 1 : 0);
        for (int k = 1; ok && k <= more; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
            ok = (next >> 6) == 2;
            // C3 A9 starts with 3, and 3 shifted by six bits with 29 added is E9.
            point = (point << 6) | (next & 0x3F);
        }
        static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        // Refuses forms longer than needed (C0 80 for 0), surrogates and values past the last code
        // point.
        ok = ok && point >= kLeast[more < 0 ? 0 : more] && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
        points += ok ? point : kReplacement;
        // After a malformed byte only that byte is skipped, so E2 41 gives U+FFFD and then "A".
        i += ok ? static_cast<size_t>(more) + 1 : 1;
    }
    return points;
}

std::string Utf16Hex(std::u32string_view points)
{
    std::string text;
    for (char32_t point : points) {
        if (point < 0x10000) {
            AddHexUnit(text, point);
        } else {
            // U+1F600 less 0x10000 is F600: its upper ten bits, 3D, give D83D and its lower ten,
            // 200, give DE00.
            AddHexUnit(text, 0xD800 + ((point - 0x10000) >> 10));
            AddHexUnit(text, 0xDC00 + ((point - 0x10000) & 0x3FF));
        }
    }
    return text;
}

std::string PdfNumber(double value, int decimals)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string number = text;
    // Without a point the zeros count: stripping them would turn "100" into "1".
    if (number.find('.') == std::string::npos) return number;
    number.erase(number.find_last_not_of('0') + 1);
    if (number.back() == '.') number.pop_back();
    // A small negative value such as -0.001 at two decimals has come down to "-0" by here.
    return number == "-0" ? "0" : number;
}

std::string PdfTextString(const std::string& utf8)
{
    if (PrintableAscii(utf8)) {
        std::string text = "(";
        for (char c : utf8) {
            // Parentheses would otherwise nest or end the literal string, and a backslash would
            // start an escape.
            if (c == '(' || c == ')' || c == '\\') text += '\\';
            text += c;
        }
        return text + ")";
    }
    return "<FEFF" + Utf16Hex(CodePoints(utf8)) + ">";
}

std::string PdfDate(int64_t secondsSince1970)
{
    const auto seconds = static_cast<std::time_t>(secondsSince1970);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "(D:%04d%02d%02d%02d%02d%02d+00'00')", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

int64_t CreationTime(const std::optional<int64_t>& given, std::string& problem)
{
    if (given) return *given;
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    // An empty variable counts as not set.
    if (!epoch || !*epoch) return std::time(nullptr);
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would look
    // like a new one.
    errno = 0;
    const long long seconds = std::strtoll(epoch, &end, 10);
    // A date a PDF date string holds: the years 1970 to 9999.
    constexpr long long kLastSecond = 253402300799;
    // strtoll accepts leading spaces and signs; the test of the first character refuses them, and
    // with them negative times. The number returned is of use only while the problem is empty.
    if (*end != '\0' || errno != 0 || *epoch < '0' || *epoch > '9' || seconds > kLastSecond)
        problem = "SOURCE_DATE_EPOCH is \"" + std::string(epoch) + "\", not whole seconds since 1970";
    return seconds;
}
