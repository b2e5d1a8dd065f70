#pragma once

#include <QString>

class QFileDevice;

// Puts a folder's own entries on the disk, so that a file just renamed into it survives a crash.
// Answers false when the folder cannot be opened or synced; callers that only do their best ignore it.
bool SyncDirectory(const QString& dir);

// Puts an open file's bytes on the disk; false when the system cannot.
bool SyncFileToDisk(QFileDevice& file);
