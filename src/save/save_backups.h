#pragma once

#include "save/file_identity.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// One backup that SaveGuard::WriteBackup left beside a save.
struct SaveBackup {
    QString path;
    QDateTime written; // local time: the name's stamp, the file's modification time where that is no time
    std::int64_t size = 0;
    int attempt = 1; // the -2, -3, ... of a name already taken
};

// The backups of that save in its folder, newest first: only the regular files whose whole name is
// one that SaveGuard::BackupName gives for this save, so nothing that merely looks like one. A name
// shortened to fit that another file of the folder would be given too is left out: it may be that
// file's backup.
std::vector<SaveBackup> ListBackups(const QString& fileName);

// The file's whole contents; raises EReadError naming the file and the cause.
QByteArray ReadWholeFile(const QString& path);

// The save as the list of its backups was made against: a restore goes only over that very state.
struct SaveAtOpen {
    std::optional<FileIdentity> identity; // none: nothing at the save's name
    // None when the save could not be read then (too large, unreadable, written during the read).
    std::optional<QByteArray> bytes;

    // Whether `now` are the bytes read then; where none were read, the identity alone counts.
    bool SameBytes(std::span<const std::uint8_t> now) const;
};
