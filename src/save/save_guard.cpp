#include "save/save_guard.h"

#include "save/backup_file.h"
#include "save/directory_sync.h"
#include "save/file_stream.h"
#include "save/system_error.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>

namespace {

// Pieces of the fresh read; a save of any size costs this much memory more.
constexpr std::int64_t chunkSize = 1 << 20;

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

ESaveGuardError failureOf(const QString& fileName, const QString& cause)
{
    return ESaveGuardError(QStringLiteral("%1: %2").arg(native(fileName), cause).toStdString());
}

// Reads the file from its start and compares it with the pieces that forEach hands over; false
// at the first difference, and *readError set when the read ends early.
template <typename ForEach>
bool fileHolds(TFileStream& stream, std::int64_t size, ForEach forEach, QString* readError)
{
    if (stream.Seek(0, soFromBeginning) != 0) {
        *readError = QStringLiteral("シークできません");
        return false;
    }
    std::vector<std::uint8_t> fresh(std::size_t(std::clamp<std::int64_t>(size, 1, chunkSize)));
    return forEach([&](std::span<const std::uint8_t> piece) {
        while (!piece.empty()) {
            const std::size_t count = std::min(piece.size(), fresh.size());
            const std::int64_t got = stream.Read(fresh.data(), std::int64_t(count));
            if (got != std::int64_t(count)) {
                *readError = stream.LastError();
                return false;
            }
            if (std::memcmp(fresh.data(), piece.data(), count) != 0)
                return false;
            piece = piece.subspan(count);
        }
        return true;
    });
}

// "<lead><start><tail>" within the folder's limits: the start loses whole characters from its
// end, never a part of one (a UTF-8 sequence on POSIX, a surrogate pair on Windows).
QString fitted(const QString& fileName, const QString& lead, QString start, const QString& tail)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    while (!NameFitsFolder(folder, lead + start + tail)) {
        const qsizetype last = start.size() >= 2 && start.back().isLowSurrogate()
                && start.at(start.size() - 2).isHighSurrogate()
            ? 2
            : 1;
        if (start.size() <= last)
            throw failureOf(
                fileName, QStringLiteral("フォルダの名前が長すぎて、バックアップの名前が収まりません"));
        start.chop(last);
    }
    return QDir(folder).filePath(lead + start + tail);
}

QString attemptSuffix(int attempt)
{
    return attempt > 1 ? QStringLiteral("-%1").arg(attempt) : QString();
}

// Hidden, and ending otherwise than a backup: never taken for one.
QString temporaryName(const QString& fileName, const QString& stamp, int attempt)
{
    return fitted(fileName, QStringLiteral("."), QFileInfo(fileName).fileName(),
        u'.' + stamp + attemptSuffix(attempt) + QStringLiteral(".tmp"));
}

// ".<start of the save's name>.<stamp>[-n].tmp": the start is caught in the first group.
const QRegularExpression temporaryPattern(QStringLiteral("^\\.(.+)\\.\\d{8}-\\d{6}(-\\d+)?\\.tmp$"));

} // namespace

SaveGuard::SaveGuard(const QString& fileName, const TFileStream& stream)
    : fileName_(fileName)
    , read_(stream.Identity())
{
}

ESaveGuardError SaveGuard::failure(const QString& cause) const
{
    return failureOf(fileName_, cause);
}

ESaveGuardError SaveGuard::failure(const QString& cause, const QString& backup) const
{
    return failure(QStringLiteral("%1。バックアップは %2 にあります").arg(cause, native(backup)));
}

void SaveGuard::KeepOriginal(std::span<const std::uint8_t> image, std::int32_t offset, std::int32_t count)
{
    // One edit per run: the first range kept is the one that the image as read needs back.
    if (keptOffset_ >= 0)
        return;
    keptOffset_ = offset;
    kept_.assign(image.begin() + offset, image.begin() + offset + count);
}

template <typename Take>
bool SaveGuard::forEachOriginalPiece(std::span<const std::uint8_t> image, Take take) const
{
    if (keptOffset_ < 0)
        return take(image);
    const std::size_t at = std::size_t(keptOffset_);
    return take(image.first(at)) && take(std::span<const std::uint8_t>(kept_))
        && take(image.subspan(at + kept_.size()));
}

QString SaveGuard::sameFileCause(const TFileStream& stream) const
{
    const FileIdentity now = stream.Identity();
    if (now.size != read_.size)
        return QStringLiteral(
            "読み込んだ後に大きさが変わりました（%1 → %2 バイト）。他のプログラムが書き換えています")
            .arg(read_.size)
            .arg(now.size);
    if (now.modified != read_.modified)
        return QStringLiteral("読み込んだ後に他のプログラムが書き込みました");
    const std::optional<FileIdentity> atName = IdentityOfPath(fileName_);
    if (!atName)
        return QStringLiteral("読み込んだ後に削除されたか、名前が変わりました");
    if (!atName->SameFile(read_))
        return QStringLiteral("読み込んだ後に別のファイルに置き換えられました");
    return {};
}

void SaveGuard::CheckSameFile(const TFileStream& stream) const
{
    if (const QString cause = sameFileCause(stream); !cause.isEmpty())
        throw failure(cause);
}

void SaveGuard::CheckUnchanged(TFileStream& stream, std::span<const std::uint8_t> image) const
{
    CheckSameFile(stream);
    QString readError;
    const bool same = fileHolds(
        stream, std::int64_t(image.size()), [&](auto take) { return forEachOriginalPiece(image, take); },
        &readError);
    if (!readError.isEmpty())
        throw failure(QStringLiteral("確認のために読み直せません（%1）").arg(readError));
    if (!same)
        throw failure(QStringLiteral("読み込んだ後に内容が他のプログラムに書き換えられました"));
    // A write while it was being read again.
    CheckSameFile(stream);
}

void SaveGuard::CheckWritten(
    TFileStream& stream, std::span<const std::uint8_t> image, const QString& backup) const
{
    const std::int64_t size = std::int64_t(image.size());
    const std::optional<FileIdentity> atName = IdentityOfPath(fileName_);
    if (!atName)
        throw failure(QStringLiteral("書き込み中に削除されたか、名前が変わりました"), backup);
    if (!atName->SameFile(read_))
        throw failure(QStringLiteral("書き込み中に別のファイルに置き換えられました"), backup);
    const std::int64_t now = stream.Identity().size;
    if (now != size)
        throw failure(
            QStringLiteral(
                "書き込み中に大きさが変わりました（%1 → %2 バイト）。他のプログラムが書き換えました")
                .arg(size)
                .arg(now),
            backup);
    QString readError;
    const bool same = fileHolds(
        stream, size, [&](auto take) { return take(image); }, &readError);
    if (!readError.isEmpty())
        throw failure(QStringLiteral("書き込んだ内容を確かめられません（%1）").arg(readError), backup);
    if (!same)
        throw failure(QStringLiteral("書き込み中に他のプログラムが書き換えました"), backup);
}

QString SaveGuard::WriteBack(TFileStream& stream, std::span<const std::uint8_t> image) const
{
    CheckUnchanged(stream, image);
    const QString backup = WriteBackup(image);
    // A write while the backup was made.
    if (const QString cause = sameFileCause(stream); !cause.isEmpty())
        throw failure(cause, backup);
    try {
        if (stream.Seek(0, soFromBeginning) != 0)
            throw EWriteError(QStringLiteral("シークできません（%1）").arg(stream.LastError()).toStdString());
        if (stream.Write(image.data(), std::int64_t(image.size())) != std::int64_t(image.size()))
            throw EWriteError(
                QStringLiteral("ファイルに書き込めません（%1）").arg(stream.LastError()).toStdString());
        stream.FlushToDisk();
    } catch (const Exception& e) {
        throw failure(QString::fromUtf8(e.what()), backup);
    }
    CheckWritten(stream, image, backup);
    return backup;
}

QString SaveGuard::BackupName(const QString& fileName, const QString& stamp, int attempt)
{
    return fitted(fileName, QString(), QFileInfo(fileName).fileName(),
        u'.' + stamp + attemptSuffix(attempt) + QStringLiteral(".bak"));
}

template <typename Step> bool SaveGuard::backupStep(const QString& what, Step step) const
{
    try {
        return step();
    } catch (const EBackupError& e) {
        throw failure(QStringLiteral("バックアップ %1: %2").arg(native(what), QString::fromUtf8(e.what())));
    }
}

void SaveGuard::removeAbandonedTemporaries() const
{
    const QFileInfo save(fileName_);
    const QDir folder = save.absoluteDir();
    for (const QString& entry :
        folder.entryList({ QStringLiteral(".*.tmp") }, QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QRegularExpressionMatch match = temporaryPattern.match(entry);
        if (match.hasMatch() && save.fileName().startsWith(match.captured(1)))
            RemoveAbandonedTemporary(folder.filePath(entry));
    }
}

QString SaveGuard::WriteBackup(std::span<const std::uint8_t> image) const
{
    removeAbandonedTemporaries();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    constexpr int attempts = 1000;
    TBackupFile backup;
    QString temporary;
    for (int attempt = 1;; ++attempt) {
        temporary = temporaryName(fileName_, stamp, attempt);
        if (backupStep(temporary, [&] { return backup.Create(temporary, fileName_); }))
            break;
        if (attempt == attempts)
            throw failure(QStringLiteral("バックアップの一時ファイルの名前が空いていません（%1）")
                              .arg(native(temporary)));
    }
    backupStep(temporary, [&] {
        forEachOriginalPiece(image, [&](std::span<const std::uint8_t> piece) {
            backup.Write(piece);
            return true;
        });
        backup.FlushToDisk();
        return true;
    });
    // From here on, an incomplete copy can no longer be taken for a backup; if anything fails,
    // the temporary goes with `backup`.
    QString name;
    for (int attempt = 1;; ++attempt) {
        name = BackupName(fileName_, stamp, attempt);
        if (backupStep(
                temporary + QStringLiteral(" → ") + native(name), [&] { return backup.Publish(name); }))
            break;
        if (attempt == attempts)
            throw failure(QStringLiteral("バックアップの名前が空いていません（%1）").arg(native(name)));
    }
    if (!SyncDirectory(QFileInfo(name).absolutePath()))
        throw failure(QStringLiteral("バックアップ %1 のフォルダをディスクに書き込めません（%2）")
                          .arg(native(name), SystemErrorText(LastSystemError())));
    return name;
}
