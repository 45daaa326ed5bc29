// Pages with known words, drawn by draw_page.py (Pillow, DejaVu Sans) into
// a bitmap, with the box each word was drawn in.
#pragma once

#include <string>
#include <vector>

#include "lumpda_recognition.hpp"

struct DrawnWord {
    std::string text;
    lumpda::PixelBox box;
};

struct DrawnPage {
    lumpda::Bitmap bitmap;
    std::vector<DrawnWord> words; // in the order drawn: line by line, left to right
};

// The lines drawn on a white page of the size in letters of `size` pixels,
// the picture passing through a PBM file in `folder`.
DrawnPage DrawPage(const std::string& folder, int width, int length, int size, const std::vector<std::string>& lines);

// The overlap of two boxes, by intersection over union: 1 for the same box, 0 for boxes apart.
double Overlap(const lumpda::PixelBox& a, const lumpda::PixelBox& b);
