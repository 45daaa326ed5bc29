// One input of from-tiff: every page of the TIFF written as a PDA file, or
// none at all when any page fails. The messages come back rather than being
// printed, so that the caller decides where they go.
#pragma once

#include <string>

#include "command_line.h"
#include "job_runner.h"

JobResult ConvertTiff(const Options& options, const std::string& input);
