// Every timed write starts by removing the file of the one before: a file
// truncated and written again is flushed to disk on close by ext4 (its guard
// for files replaced in place), which would time the disk instead of the writer.
#pragma once

#include <unistd.h>

#include <string>

template <typename Write>
int WriteAfresh(const std::string& path, Write write)
{
    unlink(path.c_str());
    return write();
}
