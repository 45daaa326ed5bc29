// An output written under a temporary name beside its final one and renamed
// into place only once it is complete, so that a failure leaves no half-written
// file. An existing file is replaced only when that was asked for.
#pragma once

#include <string>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile(); // removes the temporary file unless it was committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Checks the final name (a path or a file:// name) and makes an empty
    // temporary file beside it. "" or why not.
    std::string Prepare(const std::string& finalName, bool replace);
    const std::string& TemporaryPath() const { return temporary_; }
    // Moves the finished file into place. "" or why not.
    std::string Commit();

private:
    std::string final_;
    std::string temporary_;
    bool replace_ = false;
};
