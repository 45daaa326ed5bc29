// The one way the batch conversions make an output: whole or not at all.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// Where an output goes and what may be there.
struct OutputPlace {
    std::string name; // its path (or "-"), as messages show it
    // True when the user named it (-o, --report): it may be a link, which is
    // followed, a FIFO or a device, written in place. Otherwise the program
    // planned it: `name` is `root` (the folder the user chose, "" for the
    // current one) joined with folders and a file name that the plan made,
    // and only ever a file of the user's own in folders of the user's own.
    bool named = true;
    std::string root;

    // The folders below the root and the file's own name.
    std::vector<std::string> PlannedFolders() const;
    std::string FileName() const;
};

struct OutputWriting {
    bool replace = false;    // an output that exists is replaced, else refused ("exists; --force replaces it")
    mode_t mostBits = 07777; // the permission bits it may have at most
    // The record of what it is made from (output_records.h), kept beside it; "" for none.
    std::string madeFrom;
};

// Makes the folders a planned output needs, then calls `write` with the
// descriptor of an OutputFile (see output_file.h: never reopened by name,
// never to be closed by the caller), which takes the output's name only once
// `write` has returned and its bytes are on the disk. Throws lumpda::Error;
// an exception from `write` passes through. Either way nothing of the
// output is left behind, nor a folder made for it that stays empty.
// True when it was written; false when, with a record, the name was taken
// meanwhile by an output made from the same (another run's: it stays).
bool WriteOutput(const OutputPlace& place, const OutputWriting& how, const std::function<void(int fd)>& write);
// An output the user named.
void WriteOutput(const std::string& name, bool replace, const std::function<void(int fd)>& write);

// What the resume rule finds under an output's name.
enum class OutputState {
    Missing,       // nothing, or nothing an output could be (it is made, and whatever is there refused)
    Complete,      // the output, made from what `madeFrom` says, or without a record (made otherwise)
    MadeFromOther, // this user's output made from other sources or options (it is made again)
};
OutputState StateOf(const OutputPlace& place, const std::string& madeFrom);

// Writes every byte to the descriptor; throws lumpda::Error (ERR_WRITE_FAILED) naming the output.
void WriteAll(int fd, std::span<const uint8_t> bytes, const std::string& name);
// Writes the two pieces one after the other, in as few system calls as the descriptor takes.
void WriteAll(int fd, std::span<const uint8_t> first, std::span<const uint8_t> second, const std::string& name);
