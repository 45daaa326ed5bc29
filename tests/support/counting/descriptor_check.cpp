// Every case of every test program gives back the file descriptors it took:
// a listener notes the descriptors open when a case starts and fails the case
// for each one still open at its end that was not open before, naming what it
// points to. Descriptors that the program opened before its first case
// (servers started for a whole suite, say) are no concern of the cases.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

using Descriptors = std::map<int, std::string>; // number -> what it points to

// Without the one that lists them.
Descriptors OpenDescriptors()
{
    const std::string listing = std::filesystem::canonical("/proc/self/fd").string();
    Descriptors open;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error)) {
        std::error_code unreadable;
        const std::string target = std::filesystem::read_symlink(it->path(), unreadable).string();
        if (target != listing) open[std::stoi(it->path().filename().string())] = target;
    }
    return open;
}

class DescriptorCheck : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { before_ = OpenDescriptors(); }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (const auto& [fd, target] : OpenDescriptors()) {
            auto was = before_.find(fd);
            if (was == before_.end() || was->second != target)
                ADD_FAILURE() << "the case left descriptor " << fd << " open on " << target;
        }
    }

    Descriptors before_;
};

// Installed before main() runs the cases; the listener list owns the listener.
const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new DescriptorCheck);
    return true;
}();

} // namespace
