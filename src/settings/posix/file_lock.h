#pragma once

#include <QString>
#include <chrono>

// An advisory lock (flock) on a lock file, made when it is missing and never removed, taken with a
// bounded wait: two programs' read-change-replace of the file it stands for never interleave.
// Answers the descriptor that holds it; -1 and why (naming the file) when the file cannot be
// opened or made, or another holder keeps the lock longer than `wait` (then *busy is set).
int TakeFileLock(const QString& path, std::chrono::milliseconds wait, QString* why, bool* busy = nullptr);
// Gives the lock up; -1 is nothing to give up.
void ReleaseFileLock(int fd);
