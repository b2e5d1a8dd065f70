#pragma once

#include <QString>

// Puts a folder's own entries on the disk, so that a file just renamed into it survives a crash.
// Best effort: a folder that cannot be opened is left as it is.
void SyncDirectory(const QString& dir);
