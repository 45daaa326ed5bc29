// SHA-256, for naming cache entries after the URL they hold.
#pragma once

#include <string>
#include <string_view>

namespace lumnet {

// The digest of text as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view text);

} // namespace lumnet
