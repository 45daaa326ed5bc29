// CheckPageData: a page's data decoded to its last row and a step past it.
#include "lumpda.hpp"

namespace lumpda {

std::string CheckPageData(const PageAttributes& attributes, std::span<const uint8_t> data)
{
    RowDecoder rows(attributes, std::vector<uint8_t>(data.begin(), data.end()));
    for (std::vector<uint8_t> row(rows.rowBytes()); rows.Next(row);) {
    }
    return DescribeProblems(rows);
}

std::string DescribeProblems(const RowDecoder& rows)
{
    if (!rows.damage().empty()) return DescribeDamage(rows.damage());
    if (rows.dataContinues())
        return "the image data goes on past the last row (row " + std::to_string(rows.length()) +
               "): the page's length leaves part of it unread";
    return "";
}

} // namespace lumpda
