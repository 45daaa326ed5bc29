/*
 * Puts files on disk and reads them back with the standard library, so that a test can compare
 * what the stream table reports with what the folder really holds. Only Read goes through the
 * table.
 */
#include "local_streams_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

std::string LocalStreams::MakeFile(const std::string& name, const std::string& bytes) const
{
    const std::string path = Path(name);
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string LocalStreams::MakeReadonlyFile(const std::string& name, const std::string& bytes) const
{
    const std::string path = MakeFile(name, bytes);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    return path;
}

std::string LocalStreams::Read(StreamHandle handle, uint32_t count) const
{
    // The extra byte keeps data() a real pointer when count is 0.
    std::vector<char> buffer(count + 1);
    const int32_t got = io.Read(handle, buffer.data(), count);
    if (got < 0) return "status " + std::to_string(got);
    return std::string(buffer.data(), static_cast<size_t>(got));
}

std::string FileContent(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path)
{
    // symlink_status looks at the name itself, so a link whose target is missing still exists
    // here. With the error code a failed lookup gives false instead of an exception.
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}
