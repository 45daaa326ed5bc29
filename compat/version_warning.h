// The warning shown when the loaded tag library is too old or has no version.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kWarningPhraseSize = 40;   // the phrase about the loaded version
constexpr size_t kWarningMessageSize = 260; // the whole message, terminator included

// Why a loaded tag library was refused.
struct TagLibraryShortfall {
    int32_t requiredMajor;
    int32_t requiredMinor;
    bool hasVersion; // false: its version resource yields no version
    int32_t loadedMajor;
    int32_t loadedMinor;
};

// Writes the four-line message into message (kWarningMessageSize bytes). Every
// text goes through the locale library first; a message that does not fit is
// cut at the end of the buffer, a phrase at the end of its own.
void ComposeTagLibraryWarning(char* message, const char* displayName, const TagLibraryShortfall& shortfall);

// Composes the message and shows it under the caption "Can't load file driver".
void WarnTagLibraryVersion(const char* displayName, const TagLibraryShortfall& shortfall);
