// The program's temporary folder for its documents, removed at exit.
#pragma once

#include "temp_dir.h"

inline const TempDir& BenchFolder()
{
    static const TempDir folder;
    return folder;
}
