#pragma once

#include <QString>

// Why a system call failed, for a message that names the cause: Japanese for the common causes
// (no space, no permission, read-only file system, name too long, a folder, input/output error,
// in use, ...), the system's own text with its number for the others. `error` is errno, or
// GetLastError() (or a registry call's status) on Windows.
QString SystemErrorText(int error);

// The calling thread's last failed call: errno, or GetLastError() on Windows.
int LastSystemError();
