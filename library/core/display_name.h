// Names as people see them, in messages, reports and on a terminal: a URL's
// password never shows, and no byte of a name can act on the terminal.
#pragma once

#include <string>
#include <string_view>

// The name with the password of a URL's user information masked
// ("http://alice:***@host/doc.pda"; the user name stays, so that the reader
// still sees whose access failed) and its unprintable bytes escaped, as
// PrintableText does. Any other name comes back unchanged.
std::string DisplayName(const std::string& name);

// The text with each control byte (0x00 to 0x1f, 0x7f) and each byte that is
// not part of valid UTF-8 as \xHH (lower-case hex); valid UTF-8, letters of
// any script among it, stays as it is. What comes out is valid UTF-8 that
// cannot move a terminal's cursor or start a line, and escaping it again
// changes nothing.
std::string PrintableText(std::string_view text);
