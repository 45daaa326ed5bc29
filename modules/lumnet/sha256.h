// SHA-256 (libcrypto's, the TLS library libcurl uses), for naming cache
// entries after the URL they hold.
#pragma once

#include <string>
#include <string_view>

namespace lumnet {

// The digest of text as 64 lower-case hexadecimal digits; std::bad_alloc when
// libcrypto has no memory for it.
std::string Sha256Hex(std::string_view text);

} // namespace lumnet
