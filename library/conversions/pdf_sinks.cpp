#include "pdf_sinks.h"

#include <fcntl.h>
#include <unistd.h>

#include "output_step.h"

namespace {

constexpr off_t kWritebackStep = 8 << 20;

} // namespace

DescriptorSink::DescriptorSink(int fd, const std::string& name)
    : fd_(fd), name_(name), writtenBack_(::lseek(fd, 0, SEEK_CUR)), end_(writtenBack_)
{
}

void DescriptorSink::Write(std::span<const uint8_t> first, std::span<const uint8_t> second)
{
    WriteAll(fd_, first, second, name_);
    WrittenBack(first.size() + second.size());
}

// Starts the writing back of what came before, a step at a time; only a
// hint, which an output that is no file (a pipe) does without.
void DescriptorSink::WrittenBack(size_t count)
{
    if (writtenBack_ < 0) return;
    end_ += static_cast<off_t>(count);
    if (end_ - writtenBack_ >= kWritebackStep) {
        ::sync_file_range(fd_, writtenBack_, end_ - writtenBack_, SYNC_FILE_RANGE_WRITE);
        writtenBack_ = end_;
    }
}
