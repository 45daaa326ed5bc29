// Document names as pdatool shows them: a URL's password never reaches a
// message, a report or a terminal.
#pragma once

#include <string>

// The name with the password of a URL's user information masked
// ("http://alice:***@host/doc.pda"); the user name stays, so that the reader
// still sees whose access failed. Any other name comes back unchanged.
std::string DisplayName(const std::string& name);
