// The text values of a PDF: strings, numbers and dates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The code points of the UTF-8 text, each malformed byte as U+FFFD.
std::u32string CodePoints(const std::string& utf8);

// The code points in UTF-16BE as hexadecimal digits, four for each unit
// ("00E9", a surrogate pair "D83DDE00" beyond U+FFFF).
std::string Utf16Hex(std::u32string_view points);

// A PDF number of the value, rounded to that many decimals and written
// without trailing zeros ("12.5", "3").
std::string PdfNumber(double value, int decimals);

// A PDF text string of the UTF-8 text: a literal string "(...)" for
// printable ASCII, else UTF-16BE with its byte order mark in hexadecimal;
// bytes that are not UTF-8 become U+FFFD.
std::string PdfTextString(const std::string& utf8);

// A PDF date string of the time in UTC: "(D:20261225193000+00'00')".
std::string PdfDate(int64_t secondsSince1970);

// The creation time to record: the one given, else SOURCE_DATE_EPOCH's
// (whole seconds since 1970) where it is set, else now. "" in `problem`
// unless SOURCE_DATE_EPOCH is set to something else, which it then names.
int64_t CreationTime(const std::optional<int64_t>& given, std::string& problem);
