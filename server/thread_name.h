#pragma once

#include <pthread.h>

// The calling thread's name as top -H, ps -L and perf show it (at most 15 characters), so that
// an operator sees which of the server's threads is busy.
namespace server {

inline void NameThisThread(const char* name) { pthread_setname_np(pthread_self(), name); }

}  // namespace server
