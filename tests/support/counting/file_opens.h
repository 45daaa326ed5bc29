// Counts the files this process opens through open(), so that a test can see
// how often code reads a file (the driver's probe of the tag library's
// version, say), whichever threads ask at once.
#pragma once

#include <string>

// Calls of open(), successful or not, for paths that contain `part`.
int FileOpens(const std::string& part);
