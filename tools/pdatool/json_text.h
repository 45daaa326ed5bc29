// JSON string literals for --json output.
#pragma once

#include <string>

// The text as a quoted JSON string, with control characters and quotes escaped.
std::string JsonString(const std::string& text);
