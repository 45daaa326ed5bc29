// Where the build's programs and libraries look for the libraries they need.
#include <gtest/gtest.h>

#include "run_paths.h"

TEST(RunPaths, NoObjectOfTheBuildSearchesAnEmptyOrRelativeFolder)
{
    ExpectOnlyAnchoredSearchEntries(LUM_BUILD_DIR);
}
