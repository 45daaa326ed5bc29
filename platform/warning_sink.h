// The warning the driver shows the user (it stands where a message box with an
// OK button and an exclamation mark would be). By default the caption and the
// message go to standard error as one block: the caption, a line feed, the
// message, a line feed, in a single write.
#pragma once

namespace platform {

using WarningSink = void (*)(const char* caption, const char* message);

// Shows a warning through the current sink; returns when it has been shown.
void ShowWarning(const char* caption, const char* message);

// Replaces the sink (null restores the default) and returns the one before it.
// For tests that capture warnings inside their own process.
WarningSink SetWarningSink(WarningSink sink);

} // namespace platform
