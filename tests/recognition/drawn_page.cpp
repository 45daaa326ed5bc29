/*
 * Draws test pages through a Python script and compares word boxes. DrawPage runs the script,
 * which leaves the picture in a PBM file and prints one record per word; ReadPbm turns the file
 * into a bitmap, and the records become the words. A failed script or a wrong header throws.
 */
#include "drawn_page.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "program_run.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3"; // Debian's, with Pillow

// A binary PBM ("P4 width length", one whitespace, the rows): 1 for ink,
// most significant bit first, each row whole bytes, as a Bitmap holds them.
lumpda::Bitmap ReadPbm(const std::string& path)
{
    std::string bytes = ReadFile(path);
    std::istringstream header(bytes);
    std::string magic;
    int width = 0;
    int length = 0;
    header >> magic >> width >> length;
    if (magic != "P4" || !header)
        throw std::runtime_error(path + ": not a binary PBM");
    // tellg stands just after the length, and one whitespace byte comes before the rows: in "P4 16
    // 2\n" it gives 7, so the rows start at 8.
    size_t start = static_cast<size_t>(header.tellg()) + 1;
    return lumpda::Bitmap(width, length, std::vector<uint8_t>(bytes.begin() + static_cast<long>(start), bytes.end()));
}

} // namespace

DrawnPage DrawPage(const std::string& folder, int width, int length, int size, const std::vector<std::string>& lines)
{
    // The name is fixed, so a later call with the same folder overwrites the picture; the earlier
    // page is already in memory.
    std::string pbm = folder + "/drawn.pbm";
    std::vector<std::string> args{LUM_SOURCE_DIR "/tests/recognition/draw_page.py", pbm, std::to_string(width),
                                  std::to_string(length), std::to_string(size)};
    args.insert(args.end(), lines.begin(), lines.end());
    RunResult drawn = RunProgram(kPython, args);
    if (drawn.exitStatus != 0)
        throw std::runtime_error("draw_page.py failed: " + drawn.err);
    DrawnPage page{ReadPbm(pbm), {}};
    std::istringstream words(drawn.out);
    DrawnWord word;
    while (words >> word.text >> word.box.left >> word.box.top >> word.box.right >> word.box.bottom)
        page.words.push_back(word);
    return page;
}

double Overlap(const lumpda::PixelBox& a, const lumpda::PixelBox& b)
{
    double width = std::min(a.right, b.right) - std::max(a.left, b.left);
    double height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    // Without this test, two negative sides would multiply to a positive area.
    if (width <= 0 || height <= 0)
        return 0;
    double common = width * height;
    // Two 10 by 10 boxes shifted sideways by 5 share 50 of 150, which gives a third.
    return common / (double(a.width()) * a.height() + double(b.width()) * b.height() - common);
}
