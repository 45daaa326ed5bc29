// What a call on a Document or RowDecoder whose contents were moved to
// another object meets: an Error, never a null pointer followed.
#pragma once

#include <memory>

#include "lumpda.hpp"

// The object's state, or Error (ERR_INVALID_HANDLE) naming the type when it
// was moved from.
template <typename State> State& Held(const std::unique_ptr<State>& state, const char* type)
{
    if (!state)
        throw lumpda::Error(ERR_INVALID_HANDLE, "", std::string("the ") + type + " holds nothing",
                            "it was moved from");
    return *state;
}
