#pragma once

#include "save/file_identity.h"
#include "save/save_backups.h"

#include <QByteArray>
#include <QString>
#include <optional>

inline const QString restoredMessage = QStringLiteral("バックアップから戻しました。");

// The save as the list of its backups was made against: a restore goes only over that very state.
struct SaveAtOpen {
    std::optional<FileIdentity> identity;
    QByteArray digest; // empty when the save could not be read then: its identity alone counts
};

SaveAtOpen LookAtSave(const QString& fileName);

// Writes the chosen backup's bytes over the save: first the save as it is now goes beside it as a
// new backup, then the backup's bytes go over it through the exclusive stream. Answers the one
// message of the end, restoredMessage or the cause; none when the player answered No to the
// question about a backup of another size. Nothing is written unless every check has passed.
std::optional<QString> RestoreBackup(
    const QString& fileName, const SaveAtOpen& atOpen, const SaveBackup& chosen);
