/*
 * Passes each warning to a function held in one atomic pointer, so that one thread may replace the
 * sink while another shows a warning.
 */
#include "warning_sink.h"

#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

void WriteToStandardError(const char* caption, const char* message)
{
    char lineFeed[] = "\n";
    iovec parts[] = {
        {const_cast<char*>(caption), std::strlen(caption)},
        {lineFeed, 1},
        {const_cast<char*>(message), std::strlen(message)},
        {lineFeed, 1},
    };
    // Only an interrupted write is repeated; on other errors the warning is dropped.
    while (writev(STDERR_FILENO, parts, 4) < 0 && errno == EINTR) {
    }
}

std::atomic<WarningSink> gSink{WriteToStandardError};

} // namespace

void ShowWarning(const char* caption, const char* message) { gSink.load()(caption, message); }

WarningSink SetWarningSink(WarningSink sink)
{
    // Null is never stored, so ShowWarning can call the sink unchecked.
    return gSink.exchange(sink ? sink : WriteToStandardError);
}

} // namespace platform
