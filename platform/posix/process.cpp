/*
 * Asks the system for each value and falls back to a fixed or rougher one where it gives none.
 */
#include "platform/process.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <thread>

namespace platform {

uint64_t RaiseDescriptorLimit() {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0) return 1024;
    if (files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
        // Read again because the raise may be refused: the caller gets the limit in force, not the
        // one asked for.
        getrlimit(RLIMIT_NOFILE, &files);
    }
    return files.rlim_cur == RLIM_INFINITY ? 0 : static_cast<uint64_t>(files.rlim_cur);
}

int UsableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency() ? std::thread::hardware_concurrency() : 1);
}

void NameThisThread(const char* name) { pthread_setname_np(pthread_self(), name); }

}  // namespace platform
