#pragma once
// Runs a check as another, unprivileged user (nobody) in a child process: what one user may
// not write, or what two users do at the same time, needs a second user. The check's return
// value is the child's exit code (0: passed). Only root can change its user; other callers get
// nullopt and the test says it was skipped.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>

namespace krd5::testing {

inline constexpr uid_t kNobody = 65534;

inline bool CanRunAsOtherUser() {
    return geteuid() == 0;
}

inline std::optional<int> RunAsOtherUser(const std::function<int()>& check) {
    if (!CanRunAsOtherUser()) return std::nullopt;
    const pid_t child = fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(100);
        unsetenv("XDG_RUNTIME_DIR");  // the other user's own runtime folder
        unsetenv("XDG_CONFIG_HOME");
        setenv("HOME", "/nonexistent", 1);
        _exit(check());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 99;
    return WEXITSTATUS(status);
}

}  // namespace krd5::testing
