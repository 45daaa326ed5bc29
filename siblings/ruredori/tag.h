// The records behind the tag library's opaque handles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ruredori.h"

struct RuTag {
    int32_t number = 0;
    int32_t type = 0;
    uint32_t flags = 0;
    bool hasValue = false;
    // Numeric values, one word per value (two per RATIONAL value); pointer-wide
    // so that a LONG can carry an address.
    std::vector<int64_t> words;
    std::string text; // ASCII values
};

struct RuTagList {
    std::vector<std::unique_ptr<RuTag>> tags; // in the order they were added
};
