// JSON string literals for pdatool's JSON outputs (--json, --report).
#pragma once

#include <string>

// The text as a quoted JSON string, valid UTF-8 whatever its bytes: control
// bytes and bytes that are not part of valid UTF-8 as the text \xHH (as
// PrintableText shows them on a terminal, so that a name reads the same in
// both), then quotes and backslashes escaped.
std::string JsonString(const std::string& text);
