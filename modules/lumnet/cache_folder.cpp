#include "cache_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "sha256.h"

namespace lumnet {

namespace {

constexpr const char* kCacheSubfolder = "/lumpda";
constexpr mode_t kPrivateFolderMode = 0700;

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    passwd entry {};
    passwd* user = nullptr;
    char text[4096];
    if (getpwuid_r(getuid(), &entry, text, sizeof text, &user) == 0 && user && user->pw_dir) return user->pw_dir;
    return {};
}

// $XDG_CACHE_HOME when it is an absolute path, else ~/.cache.
std::string CacheBase()
{
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') return xdg;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.cache";
}

bool MakeFolder(const std::string& path)
{
    return mkdir(path.c_str(), kPrivateFolderMode) == 0 || errno == EEXIST;
}

// The folder must be a real folder (not a link) owned by this user; its mode
// is narrowed to 0700 if someone widened it.
bool IsPrivateFolder(const std::string& path)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return false;
    return (info.st_mode & 077) == 0 || chmod(path.c_str(), kPrivateFolderMode) == 0;
}

} // namespace

std::optional<std::string> CacheEntryPath(const std::string& canonicalUrl)
{
    const std::string base = CacheBase();
    if (base.empty() || !MakeFolder(base)) return std::nullopt;
    const std::string folder = base + kCacheSubfolder;
    if (!MakeFolder(folder) || !IsPrivateFolder(folder)) return std::nullopt;
    return folder + "/" + Sha256Hex(canonicalUrl);
}

} // namespace lumnet
