// Files that the build and the install put in a place relative to pdatool's
// own folder (bin/): the viewer's files, the modules.
#pragma once

#include <string>

// `relative` ("../share/lumpda/viewer") from the folder of the running
// pdatool, as the system resolved it; "" when that folder is unknown.
std::string FromProgramFolder(const std::string& relative);
