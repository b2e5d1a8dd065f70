#include "forms/backup_restore.h"

#include "app/application.h"
#include "record/save_image.h"
#include "save/backup_file.h"
#include "save/directory_sync.h"
#include "save/file_reader.h"
#include "save/file_stream.h"
#include "save/save_guard.h"
#include "save/system_error.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <cstdio>

namespace {

QString bytesText(std::int64_t count)
{
    return QLocale::c().toString(qlonglong(count)) + QStringLiteral(" バイト");
}

ESaveGuardError changedSinceOpen(const QString& fileName)
{
    return ESaveGuardError(
        QStringLiteral("%1: バックアップの一覧を開いた後に変わりました。一覧を開き直してください")
            .arg(QDir::toNativeSeparators(fileName))
            .toStdString());
}

std::span<const std::uint8_t> spanOf(const QByteArray& bytes)
{
    return { reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()) };
}

// No save at the name when the list was made: the backup's bytes become the save, whole and on the
// disk before they take its name, with the backup's permission bits, never over a file that has
// taken the name since. The temporary is named as a backup's, so that a later run clears it.
void createSave(const QString& fileName, const QByteArray& bytes, const SaveBackup& chosen)
{
    const QFileInfo save(fileName);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    TBackupFile file;
    for (int attempt = 1;; ++attempt) {
        // Named as a backup's temporary, also where a long name must be cut to fit.
        const QString temporary = SaveGuard::TemporaryName(fileName, stamp, attempt);
        if (file.Create(temporary, chosen.path))
            break;
        if (attempt == 1000)
            throw EWriteError(QStringLiteral("%1: 一時ファイルの名前が空いていません")
                                  .arg(QDir::toNativeSeparators(temporary))
                                  .toStdString());
    }
    file.Write(spanOf(bytes));
    file.FlushToDisk();
    if (!file.Publish(fileName))
        throw ESaveGuardError(
            QStringLiteral("%1: バックアップの一覧を開いた後に作られました。一覧を開き直してください")
                .arg(QDir::toNativeSeparators(fileName))
                .toStdString());
    if (!SyncDirectory(save.absolutePath()))
        throw EWriteError(QStringLiteral("%1 のフォルダをディスクに書き込めません（%2）")
                              .arg(QDir::toNativeSeparators(fileName), SystemErrorText(LastSystemError()))
                              .toStdString());
    // Read back, as after a run.
    if (ReadWholeFile(fileName) != bytes)
        throw EWriteError(
            QStringLiteral("%1: 書き込んだ内容と読み戻した内容が違います。他のプログラムが書き換えています")
                .arg(QDir::toNativeSeparators(fileName))
                .toStdString());
}

} // namespace

std::optional<QString> RestoreBackup(
    const QString& fileName, const SaveAtOpen& atOpen, const SaveBackup& chosen)
{
    QString cause;
    try {
        // The backup is held in pieces only, never whole: read through once before anything is
        // touched, and again as it is written.
        TFileReader backup(chosen.path);
        const std::int64_t size = backup.Identity().size;
        const QString backupName = QDir::toNativeSeparators(chosen.path);
        if (size > SaveImage::MaxSize)
            throw EReadError(
                QStringLiteral("%1 は大きすぎます（%2 バイト）").arg(backupName).arg(size).toStdString());
        const Pieces backupBytes = PiecesOfFile(backup);
        std::int64_t readable = 0;
        backupBytes([&](std::span<const std::uint8_t> piece) {
            readable += std::int64_t(piece.size());
            return true;
        });
        if (readable != size)
            throw EReadError(QStringLiteral("%1 を読み込めません（%2 / %3 バイト）")
                                 .arg(backupName)
                                 .arg(readable)
                                 .arg(size)
                                 .toStdString());
        const std::int64_t sizeNow = atOpen.identity ? atOpen.identity->size : -1;
        if (atOpen.identity && size != sizeNow
            && Application->MessageBox(
                   QStringLiteral("バックアップの大きさ（%1）が現在のファイル（%2）と違います。\n"
                                  "戻しますか？")
                       .arg(bytesText(size), bytesText(sizeNow)),
                   QStringLiteral("バックアップから戻す"), MB_ICONQUESTION | MB_YESNO)
                != IDYES)
            return std::nullopt;

        if (!atOpen.identity) {
            createSave(fileName, ReadWholeFile(chosen.path), chosen);
            return restoredMessage;
        }

        TFileStream stream(fileName);
        if (!atOpen.identity || stream.Identity() != *atOpen.identity)
            throw changedSinceOpen(fileName);
        const SaveGuard guard(fileName, stream);
        // The save as the list read it is held already: compared in pieces, not read whole again.
        std::optional<SaveImage> now;
        std::span<const std::uint8_t> was;
        if (atOpen.bytes) {
            was = spanOf(*atOpen.bytes);
            QString readError;
            const bool same = SaveGuard::Holds(stream, std::int64_t(was.size()), PiecesOf(was), &readError);
            if (!readError.isEmpty())
                throw EReadError(QStringLiteral("%1 を読み込めません（%2）")
                                     .arg(QDir::toNativeSeparators(fileName), readError)
                                     .toStdString());
            if (!same)
                throw changedSinceOpen(fileName);
        } else {
            now.emplace(stream.Size());
            if (stream.Seek(0, soFromBeginning) != 0)
                throw EReadError("シークできません");
            now->FillFrom([&](std::uint8_t* block, std::int32_t count) { return stream.Read(block, count); });
            // Unread when the list was made (then its own read fails here, or the file was in use).
            if (!atOpen.SameBytes(now->Bytes()))
                throw changedSinceOpen(fileName);
            was = now->Bytes();
        }

        // Nothing of the save as it is now may be lost: it goes beside it first, whole and on the disk.
        const QString kept = guard.WriteBackup(was);
        try {
            // Another program's write while the backup was made, by the bytes: times may come in steps.
            guard.CheckUnchanged(stream, was);
            SaveGuard::Overwrite(stream, size, backupBytes, std::int64_t(was.size()), PiecesOf(was));
        } catch (const Exception& e) {
            // Where the save as it was now lies, for the player to go back to.
            throw EWriteError(QStringLiteral("%1。戻す前のセーブデータは %2 にあります")
                                  .arg(QString::fromUtf8(e.what()), QDir::toNativeSeparators(kept))
                                  .toStdString());
        }
        // Read back, as after a run: another program may have written meanwhile.
        guard.CheckWritten(stream, size, backupBytes, kept);
        return restoredMessage;
    } catch (const std::exception& e) {
        cause = ExceptionText(e);
    } catch (...) {
        cause = QStringLiteral("不明な失敗");
    }
    // On one line whatever the file's name holds, as a run's cause.
    cause = EscapeControls(cause);
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(Application->Title()), qUtf8Printable(cause));
    std::fflush(stderr);
    return QStringLiteral("バックアップから戻せませんでした。\n%1。").arg(cause);
}
