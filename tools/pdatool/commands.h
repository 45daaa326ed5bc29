// The commands of pdatool; each returns the exit status: 0 when every file
// succeeded, 1 when any failed.
#pragma once

#include "command_line.h"

int RunInfo(const Options& options);
int RunCheck(const Options& options);
int RunToTiff(const Options& options);
int RunFromTiff(const Options& options);
int RunRender(const Options& options);
