#include "forms/backup_restore.h"

#include "app/application.h"
#include "record/save_image.h"
#include "save/file_stream.h"
#include "save/save_guard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocale>
#include <cstdio>

namespace {

QByteArray digestOf(std::span<const std::uint8_t> bytes)
{
    return QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
        QCryptographicHash::Sha256);
}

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

} // namespace

SaveAtOpen LookAtSave(const QString& fileName)
{
    SaveAtOpen state;
    state.identity = IdentityOfPath(fileName);
    state.digest = DigestOfFile(fileName);
    // A write between the two looks shows as a change at the restore, never as sameness.
    if (state.identity != IdentityOfPath(fileName))
        state.digest.clear();
    return state;
}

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

        TFileStream stream(fileName);
        if (!atOpen.identity || stream.Identity() != *atOpen.identity)
            throw changedSinceOpen(fileName);
        SaveImage now(stream.Size());
        if (stream.Seek(0, soFromBeginning) != 0)
            throw EReadError("シークできません");
        now.FillFrom([&](std::uint8_t* block, std::int32_t count) { return stream.Read(block, count); });
        // Unread when the list was made (then its own read fails here, or the file was in use).
        if (!atOpen.digest.isEmpty() && digestOf(now.Bytes()) != atOpen.digest)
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
