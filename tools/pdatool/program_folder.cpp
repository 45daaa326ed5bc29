#include "program_folder.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

std::string FromProgramFolder(const std::string& relative)
{
    char self[PATH_MAX + 1];
    const ssize_t length = readlink("/proc/self/exe", self, PATH_MAX);
    if (length <= 0) return "";
    std::string folder(self, static_cast<size_t>(length));
    folder.erase(folder.rfind('/') + 1);
    // The system's name of the program is real, so a ".." leaves its folder.
    return std::filesystem::path(folder + relative).lexically_normal().string();
}
