// Names as the driver takes them: local paths, file:// names, mem:// names of
// the in-memory stream module, and http:, https: and ftp: URLs. pdatool reads
// PDA documents under any of them; TIFF inputs and every output it writes are
// local files, named by a path or a file:// name.
#pragma once

#include <string>
#include <string_view>

#include "lumpda.hpp"

// Local file names may carry this prefix, in any letter case.
constexpr std::string_view kFilePrefix = "file://";
bool HasFilePrefix(const std::string& name);

// NamesLocalFile and LocalPath are public (lumpda.hpp). A local path or a
// file:// name is a local file; mem:// names and URLs the driver hands to a
// stream module or the internet library.
using lumpda::LocalPath;
using lumpda::NamesLocalFile;

// True for an http:, https: or ftp: URL, in any letter case.
bool NamesUrl(const std::string& name);
