#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// Runs body in a child process with a player's rights, not root's (as nobody, when the tests
// run as root), so that file permissions hold as they do for players. The child's exit status
// is body's result; 128 + the signal when a signal ended it.
namespace tests {

inline int AsPlayer(const std::function<int()>& body) {
    constexpr unsigned kNobody = 65534;
    const pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(100);
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

}  // namespace tests
