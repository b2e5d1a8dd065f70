#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A small file read or replaced as a whole, with the system's cause (platform/system_error.h) in
// `why` when a call fails.
std::optional<QByteArray> ReadWholeFileBytes(const QString& path, QString* why);
// A temporary file beside it with `mode` (-1: as a new file gets under the umask), written, synced
// and renamed over it.
bool ReplaceWholeFile(const QString& path, const QByteArray& bytes, int mode, QString* why);
