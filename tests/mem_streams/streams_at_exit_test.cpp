// mem:// streams of a host that frees its instance while the process exits.
#include <gtest/gtest.h>

#include "program_run.h"

// The instance is freed, closing its mem:// stream, and the document read
// again, from an atexit handler and from a static destructor that run after
// whatever the module itself set up at its first use.
TEST(MemStreamsAtExit, AHostFreesItsInstanceAndReadsItsDocumentAgainWhileTheProcessExits)
{
    for (const char* how : {"atexit", "static"}) {
        SCOPED_TRACE(how);
        const RunResult host = RunProgram(MEM_EXIT_HOST, {how});
        EXPECT_EQ(host.exitStatus, 0) << host.err;
        EXPECT_EQ(host.out, "page read back\n") << host.err;
    }
}
