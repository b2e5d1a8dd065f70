#pragma once

#include <QString>

// The single-instance guard: a lock the kernel holds for this process on a file named after the
// guard in the user's runtime folder, so no crash can leave it behind. On Windows it is the named
// mutex itself, which the system removes with the process's last handle.
class InstanceGuard {
public:
    enum class State { Taken, HeldByOther, Unavailable };

    // Tests for the guard and takes it in one step. A taken guard stays held until the process ends.
    static State Acquire(const QString& name);
    // Where the guard of that name lives: $XDG_RUNTIME_DIR, else a private folder of the user's;
    // on Windows the mutex's own name.
    static QString PathFor(const QString& name);
};
