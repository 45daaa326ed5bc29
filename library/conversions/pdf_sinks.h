// Where a PDF's bytes go: a descriptor or memory.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "pdf_writer.h"

// Writes to the descriptor from where it stands (it stays open); a failing
// write throws Error (ERR_WRITE_FAILED) naming the output with the system's
// reason. The system is asked to start writing each few megabytes back to
// the disk as they come, so that a flush before the output takes its name
// waits for the last few only.
class DescriptorSink : public PdfSink {
public:
    DescriptorSink(int fd, const std::string& name);
    void Write(std::span<const uint8_t> first, std::span<const uint8_t> second) override;

private:
    void WrittenBack(size_t count);

    int fd_;
    const std::string& name_;
    off_t writtenBack_; // where the output began, or how far it is being written back; -1 where it cannot seek
    off_t end_;         // where the bytes written end
};

// Appends to the bytes.
class MemorySink : public PdfSink {
public:
    explicit MemorySink(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    void Write(std::span<const uint8_t> first, std::span<const uint8_t> second) override
    {
        bytes_.insert(bytes_.end(), first.begin(), first.end());
        bytes_.insert(bytes_.end(), second.begin(), second.end());
    }

private:
    std::vector<uint8_t>& bytes_;
};
