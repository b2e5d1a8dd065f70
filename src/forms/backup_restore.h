#pragma once

#include "save/save_backups.h"

#include <QByteArray>
#include <QString>
#include <optional>

inline const QString restoredMessage = QStringLiteral("バックアップから戻しました。");

// Writes the chosen backup's bytes over the save: first the save as it is now goes beside it as a
// new backup, then the backup's bytes go over it through the exclusive stream. Answers the one
// message of the end, restoredMessage or the cause; none when the player answered No to the
// question about a backup of another size. Nothing is written unless every check has passed.
// Where there was no save when the list was made, the save is made from the backup instead, with
// nothing to back up first, and never over a file that has taken its name since.
std::optional<QString> RestoreBackup(
    const QString& fileName, const SaveAtOpen& atOpen, const SaveBackup& chosen);
