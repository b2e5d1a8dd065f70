#pragma once

#include <QByteArray>
#include <QString>

// Replaces a small file as a whole: a temporary file beside it with `mode` (-1: as a new file gets
// under the umask), written, synced and renamed over it. False, and the system's cause in `why`,
// when a call fails; the temporary file is gone then.
bool ReplaceWholeFile(const QString& path, const QByteArray& bytes, int mode, QString* why);

// Removes the temporary files that a replacement of `path` killed on the way left beside it
// (regular files named as ReplaceWholeFile names them, never a link). Only while holding the lock
// that every replacement of that file holds: then none of them is still being written.
void RemoveAbandonedReplacements(const QString& path);

// Makes the folder and its missing parents; false, and the system's cause in `why`, when it
// cannot.
bool MakeFolders(const QString& dir, QString* why);
