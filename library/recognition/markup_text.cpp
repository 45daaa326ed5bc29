/*
 * Escapes in one pass over the printable text, so the ampersands of the entities it writes are not
 * escaped a second time.
 */
#include "markup_text.h"

#include "lumpda.hpp"

std::string XmlEscaped(const std::string& text)
{
    std::string out;
    for (char c : lumpda::PrintableText(text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}
