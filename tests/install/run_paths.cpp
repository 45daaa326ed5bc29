/*
 * Walks a folder tree, picks out the ELF files that a loader would load, and has readelf print the
 * dynamic section of each. The run path found there is split at its colons, and every entry must
 * start from / or from $ORIGIN. An object without a run path has nothing to check. The walk must
 * also have met pdatool and the driver's fully versioned file, or the check fails.
 */
#include "run_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "program_run.h"

namespace fs = std::filesystem;

namespace {

struct ElfObject {
    std::string file;
    std::string runPath; // as the object holds it
};

constexpr char kElfMagic[4] = {0x7f, 'E', 'L', 'F'};
constexpr unsigned kExecutable = 2; // e_type ET_EXEC
constexpr unsigned kShared = 3;     // e_type ET_DYN: shared libraries and position-independent programs

// Object files and archives have no run path; only what the loader loads does.
bool IsLoadedElf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // Eighteen bytes reach just past e_type, which follows the 16 bytes of identification. A
    // shorter file fails the read and counts as no ELF object.
    unsigned char head[18] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    if (std::memcmp(head, kElfMagic, sizeof kElfMagic) != 0) return false;
    // Byte 5 gives the byte order that e_type is stored in: a shared library has 03 00 there when
    // little-endian and 00 03 when big-endian, and both come out as 3.
    const bool littleEndian = head[5] == 1;
    const unsigned type = littleEndian ? (head[16] | head[17] << 8) : (head[17] | head[16] << 8);
    return type == kExecutable || type == kShared;
}

// readelf -d shows it as "... (RUNPATH)  Library runpath: [a:b]", or (RPATH).
std::string RunPathOf(const std::string& file)
{
    const RunResult dynamic = RunProgram("readelf", {"-d", "-W", file});
    EXPECT_EQ(dynamic.exitStatus, 0) << file << ": " << dynamic.err;
    std::string runPath;
    std::istringstream lines(dynamic.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("(RUNPATH)") == std::string::npos && line.find("(RPATH)") == std::string::npos) continue;
        const size_t open = line.find('[');
        const size_t close = line.rfind(']');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        // An object may carry both tags; joining them with a colon gets the entries of both
        // checked.
        if (!runPath.empty()) runPath += ':';
        runPath.append(line, open + 1, close - open - 1);
    }
    return runPath;
}

std::vector<ElfObject> ElfObjectsUnder(const std::string& folder)
{
    std::vector<ElfObject> objects;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // is_regular_file follows links, so links need their own test. Each library is then read
        // once, under its real file name.
        if (entry.is_symlink() || !entry.is_regular_file() || !IsLoadedElf(entry.path())) continue;
        objects.push_back({entry.path().string(), RunPathOf(entry.path().string())});
    }
    return objects;
}

// Entries in order; "a::b:" has four, two of them empty.
std::vector<std::string> EntriesOf(const std::string& runPath)
{
    // Starting with one entry makes every colon open another, so empty ones survive at either end.
    // An empty string also gives one empty entry.
    std::vector<std::string> entries(1);
    for (const char c : runPath) {
        if (c == ':')
            entries.emplace_back();
        else
            entries.back() += c;
    }
    return entries;
}

bool IsAnchored(const std::string& entry)
{
    if (entry.starts_with("/")) return true;
    // The slash is part of the match: "$ORIGIN/../lib" passes, "$ORIGINAL/lib" does not.
    for (const std::string origin : {"$ORIGIN", "${ORIGIN}"})
        if (entry == origin || entry.starts_with(origin + "/")) return true;
    return false;
}

} // namespace

void ExpectOnlyAnchoredSearchEntries(const std::string& tree)
{
    const std::vector<ElfObject> objects = ElfObjectsUnder(tree);
    for (const char* expected : {"/bin/pdatool", "/liblumpda.so.1.0.0"}) {
        EXPECT_TRUE(std::any_of(objects.begin(), objects.end(),
                                [&](const ElfObject& object) { return object.file.ends_with(expected); }))
            << tree << " holds no " << expected;
    }
    for (const ElfObject& object : objects) {
        // EntriesOf would turn a missing run path into one empty entry and report it.
        if (object.runPath.empty()) continue;
        for (const std::string& entry : EntriesOf(object.runPath))
            EXPECT_TRUE(IsAnchored(entry)) << object.file << " searches \"" << entry << "\" (run path \""
                                           << object.runPath << "\")";
    }
}
