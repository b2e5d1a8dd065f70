#pragma once

#include "save/read_only_file.h" // NotRegularFileText, the cause given for what is refused

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// A regular file's whole contents, opened without ever waiting (a FIFO, a device, a socket or a
// folder is refused, never read); none, and the cause (save/system_error.h) in `why`, when a call
// fails, the file is not a regular one, or it holds more than `limit` bytes (where limit >= 0).
std::optional<QByteArray> ReadWholeFileBytes(const QString& path, QString* why, std::int64_t limit = -1);
