// The fault seam of the record's tests (see file_faults.h); never in a shipped program.
#include "platform/posix/file_faults.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform::posix {

FileFaults fileFaults;

bool Faulted() {
    ++fileFaults.calls;
    if (fileFaults.atCall) fileFaults.atCall(fileFaults.calls);
    if (fileFaults.calls != fileFaults.failAt) return false;
    if (fileFaults.kill) kill(getpid(), SIGKILL);
    errno = EIO;
    return true;
}

}  // namespace platform::posix
