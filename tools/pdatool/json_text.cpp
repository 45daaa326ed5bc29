/*
 * Escaping follows PrintableText, so the backslash of its \xHH is doubled too.
 */
#include "json_text.h"

#include "display_name.h"

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (char c : PrintableText(text)) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}
