// Text made safe inside the formats the recognised words are written in.
#pragma once

#include <string>

// Text for XML content and attribute values as lumpda::PrintableText shows
// it (valid UTF-8 whatever its bytes: a file's name may be any bytes, and a
// document declared UTF-8 that holds others is no XML), & < > " ' as entities.
std::string XmlEscaped(const std::string& text);
