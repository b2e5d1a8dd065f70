#include "forms/backup_restore.h"

#include "app/application.h"
#include "record/save_image.h"
#include "save/backup_file.h"
#include "save/directory_sync.h"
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
        const QString temporary = save.absoluteDir().filePath(u'.' + save.fileName() + u'.' + stamp
            + (attempt > 1 ? QStringLiteral("-%1").arg(attempt) : QString()) + QStringLiteral(".tmp"));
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
        const QByteArray bytes = ReadWholeFile(chosen.path);
        const std::int64_t sizeNow = atOpen.identity ? atOpen.identity->size : -1;
        if (atOpen.identity && bytes.size() != sizeNow
            && Application->MessageBox(
                   QStringLiteral("バックアップの大きさ（%1）が現在のファイル（%2）と違います。\n"
                                  "戻しますか？")
                       .arg(bytesText(bytes.size()), bytesText(sizeNow)),
                   QStringLiteral("バックアップから戻す"), MB_ICONQUESTION | MB_YESNO)
                != IDYES)
            return std::nullopt;

        if (!atOpen.identity) {
            createSave(fileName, bytes, chosen);
            return restoredMessage;
        }

        TFileStream stream(fileName);
        if (!atOpen.identity || stream.Identity() != *atOpen.identity)
            throw changedSinceOpen(fileName);
        SaveImage now(stream.Size());
        if (stream.Seek(0, soFromBeginning) != 0)
            throw EReadError("シークできません");
        now.FillFrom([&](std::uint8_t* block, std::int32_t count) { return stream.Read(block, count); });
        // Unread when the list was made (then its own read fails here, or the file was in use).
        if (!atOpen.SameBytes(now.Bytes()))
            throw changedSinceOpen(fileName);

        // Nothing of the save as it is now may be lost: it goes beside it first, whole and on the disk.
        const SaveGuard guard(fileName, stream);
        const QString kept = guard.WriteBackup(now.Bytes());
        try {
            guard.CheckSameFile(stream);
            if (stream.Seek(0, soFromBeginning) != 0)
                throw EWriteError("シークできません");
            if (stream.Write(bytes.constData(), bytes.size()) != bytes.size())
                throw EWriteError(
                    QStringLiteral("ファイルに書き込めません（%1）").arg(stream.LastError()).toStdString());
            if (stream.Size() != bytes.size())
                stream.SetSize(bytes.size());
            stream.FlushToDisk();
        } catch (const Exception& e) {
            // Where the save as it was now lies, for the player to go back to.
            throw EWriteError(QStringLiteral("%1。戻す前のセーブデータは %2 にあります")
                                  .arg(QString::fromUtf8(e.what()), QDir::toNativeSeparators(kept))
                                  .toStdString());
        }
        // Read back, as after a run: another program may have written meanwhile.
        guard.CheckWritten(stream,
            std::span<const std::uint8_t>(
                reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())),
            kept);
        return restoredMessage;
    } catch (const std::exception& e) {
        cause = QString::fromUtf8(e.what());
    } catch (...) {
        cause = QStringLiteral("不明な失敗");
    }
    // On one line whatever the file's name holds, as a run's cause.
    cause = EscapeControls(cause);
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(Application->Title()), qUtf8Printable(cause));
    std::fflush(stderr);
    return QStringLiteral("バックアップから戻せませんでした。\n%1。").arg(cause);
}
