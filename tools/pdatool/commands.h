// The commands of pdatool; each returns the exit status: 0 when every file
// succeeded, 1 when any failed.
#pragma once

#include "command_line.h"
#include "job_runner.h"

int RunInfo(const Options& options);
int RunCheck(const Options& options);
int RunToTiff(const Options& options);
int RunFromTiff(const Options& options);
int RunRender(const Options& options);

// One input of from-tiff: every page of the TIFF written as a PDA file, or
// none at all when any page fails. The messages come back rather than being
// printed, so that the caller decides where they go.
JobResult ConvertTiff(const Options& options, const std::string& input);
