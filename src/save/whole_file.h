#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A file's whole contents; none, and the system's cause (save/system_error.h) in `why`, when a
// call fails.
std::optional<QByteArray> ReadWholeFileBytes(const QString& path, QString* why);
