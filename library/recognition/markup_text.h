// Text made safe inside the formats the recognised words are written in.
#pragma once

#include <string>

// A JSON string, quotes included: " and \ escaped, control characters as \u00XX.
std::string JsonQuoted(const std::string& text);
// Text for XML content and attribute values: & < > " ' as entities, control
// characters (which XML cannot hold) as spaces.
std::string XmlEscaped(const std::string& text);
