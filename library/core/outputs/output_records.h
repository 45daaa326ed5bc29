// What a batch output was made from, so that the resume rule can tell an
// output made from these sources with these options from one made from
// others: a part of the pages (--pages), a folder that has gained pages
// since, a page replaced. The record is an extended attribute of the output
// (user.lumpda.made-from), set before the output takes its name, so that it
// comes and goes with the file; on a file system that keeps no attributes
// of users (FAT, older tmpfs, some FUSE mounts) it is a small hidden file
// beside it (".letter.pdf.made"), so that every file system an output may
// land on and every target (PDA pages have no room for it) works alike.
//
// The record names the output it describes by its size and modification
// time: an output without a record was made otherwise (by an earlier
// version, by hand, by a single conversion) and is taken as complete, as
// before; an output whose record describes another file, or other sources,
// is made again. An output kept although a page of it was found damaged
// says so in its record and is made again too, so that the next run finds
// the damage and tells it again rather than taking the output as complete.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

// The key a record holds is lumpda::MadeFromKey's.

enum class Recorded {
    Nothing, // no record of this user's beside it
    Same,    // made from what the key says
    Other,   // made from something else, or the file was changed or replaced since
    Damaged, // made from what the key says, and a page of it was found damaged
};
// What the record beside the output `name` in the folder says of it; with
// `ofThisFile` false, only whether its key is the same (whatever the file).
Recorded RecordOf(int folder, const std::string& name, const struct stat& output, const std::string& key,
                  bool ofThisFile = true);

// Writes the record of the output (open as `output`, its bytes complete),
// `name` in the folder being where it goes, `damaged` when a page of it was
// found damaged; "" or why not.
std::string WriteRecord(int folder, const std::string& name, int output, const std::string& key,
                        bool damaged = false);
