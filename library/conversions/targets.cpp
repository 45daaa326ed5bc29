/*
 * Looks up output targets in one table, which gives a target's name and file extension and turns a
 * name back into its target.
 */
#include "lumpda_batch.hpp"
#include "lumpda_status.h"

namespace lumpda {

namespace {

struct TargetRow {
    Target target;
    const char* name;
    const char* extension;
};

constexpr TargetRow kTargets[] = {
    {Target::Tiff, "tiff", ".tif"},
    {Target::Png, "png", ".png"},
    {Target::Pda, "pda", ".pda"},
    {Target::Pdf, "pdf", ".pdf"},
    {Target::Text, "text", ".txt"},
    {Target::Hocr, "hocr", ".hocr"},
    {Target::Words, "words", ".json"},
};

const TargetRow& RowOf(Target target)
{
    for (const TargetRow& row : kTargets)
        if (row.target == target) return row;
    // A target without a row is reported as tiff with .tif, not as an error, so a new enumerator
    // needs its row.
    return kTargets[0];
}

} // namespace

const char* TargetName(Target target) { return RowOf(target).name; }

const char* TargetExtension(Target target) { return RowOf(target).extension; }

Target TargetNamed(std::string_view name)
{
    // The match is exact: png is found, PNG throws.
    for (const TargetRow& row : kTargets)
        if (name == row.name) return row.target;
    throw Error(ERR_INVALID_PARAMETER, "", "there is no target '" + std::string(name) + "'", "tiff, png, pda, pdf, text, hocr or words");
}

} // namespace lumpda
