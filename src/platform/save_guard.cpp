#include "platform/save_guard.h"

#include "platform/directory_sync.h"
#include "platform/file_stream.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace {

// Pieces of the fresh read; a save of any size costs this much memory more.
constexpr std::int64_t chunkSize = 1 << 20;

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// The identity comes from the open stream, not from the name, so it belongs to the file that was
// really read even if the name has passed to another since.
SaveGuard::SaveGuard(const QString& fileName, const TFileStream& stream)
    : fileName_(fileName)
    , read_(stream.Identity())
{
}

ESaveGuardError SaveGuard::failure(const QString& cause) const
{
    return ESaveGuardError(QStringLiteral("%1: %2").arg(native(fileName_), cause).toStdString());
}

void SaveGuard::KeepOriginal(std::span<const std::uint8_t> image, std::int32_t offset, std::int32_t count)
{
    // One edit per run: the first range kept is the one that the image as read needs back.
    if (keptOffset_ >= 0)
        return;
    // From now on the offset also marks that a range is kept. The range must lie within the image,
    // and its bytes must still be the ones read.
    keptOffset_ = offset;
    kept_.assign(image.begin() + offset, image.begin() + offset + count);
}

template <typename Take>
bool SaveGuard::forEachOriginalPiece(std::span<const std::uint8_t> image, Take take) const
{
    if (keptOffset_ < 0)
        return take(image);
    // With 13 bytes kept from offset 100, the pieces are bytes 0 to 99 of the image, the 13 kept
    // ones, and the image from byte 113 on. A false from take ends the walk. The edit must not
    // have changed the image's length, or the pieces would no longer line up with the file.
    const std::size_t at = std::size_t(keptOffset_);
    return take(image.first(at)) && take(std::span<const std::uint8_t>(kept_))
        && take(image.subspan(at + kept_.size()));
}

void SaveGuard::CheckSameFile(const TFileStream& stream) const
{
    const FileIdentity now = stream.Identity();
    if (now.size != read_.size)
        throw failure(QStringLiteral(
            "読み込んだ後に大きさが変わりました（%1 → %2 バイト）。他のプログラムが書き換えています")
                          .arg(read_.size)
                          .arg(now.size));
    if (now.modified != read_.modified)
        throw failure(QStringLiteral("読み込んだ後に他のプログラムが書き込みました"));
    const std::optional<FileIdentity> atName = IdentityOfPath(fileName_);
    if (!atName)
        throw failure(QStringLiteral("読み込んだ後に削除されたか、名前が変わりました"));
    if (!atName->SameFile(read_))
        throw failure(QStringLiteral("読み込んだ後に別のファイルに置き換えられました"));
}

void SaveGuard::CheckUnchanged(TFileStream& stream, std::span<const std::uint8_t> image) const
{
    CheckSameFile(stream);
    if (stream.Seek(0, soFromBeginning) != 0)
        throw failure(QStringLiteral("確認のために読み直せません（シークできません）"));
    std::vector<std::uint8_t> fresh(
        std::size_t(std::min<std::int64_t>(chunkSize, std::max<std::size_t>(image.size(), 1))));
    QString readError;
    const bool same = forEachOriginalPiece(image, [&](std::span<const std::uint8_t> piece) {
        while (!piece.empty()) {
            const std::size_t count = std::min(piece.size(), fresh.size());
            const std::int64_t got = stream.Read(fresh.data(), std::int64_t(count));
            if (got != std::int64_t(count)) {
                readError = stream.LastError();
                return false;
            }
            if (std::memcmp(fresh.data(), piece.data(), count) != 0)
                return false;
            piece = piece.subspan(count);
        }
        return true;
    });
    if (!readError.isEmpty())
        throw failure(QStringLiteral("確認のために読み直せません（%1）").arg(readError));
    if (!same)
        throw failure(QStringLiteral("読み込んだ後に内容が他のプログラムに書き換えられました"));
    // A write while it was being read again.
    CheckSameFile(stream);
}

QString SaveGuard::BackupName(const QString& fileName, const QString& stamp, int attempt)
{
    return fileName + u'.' + stamp + (attempt > 1 ? QStringLiteral("-%1").arg(attempt) : QString())
        + QStringLiteral(".bak");
}

QString SaveGuard::WriteBackup(std::span<const std::uint8_t> image) const
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QFileDevice::Permissions mode = QFile::permissions(fileName_);
    QFile backup;
    for (int attempt = 1;; ++attempt) {
        backup.setFileName(BackupName(fileName_, stamp, attempt));
        // Never over an earlier backup, nor over anything else that took the name meanwhile.
        if (backup.open(QIODevice::WriteOnly | QIODevice::NewOnly, mode))
            break;
        if (!QFileInfo::exists(backup.fileName()) && !QFileInfo(backup.fileName()).isSymLink())
            throw failure(QStringLiteral("バックアップ %1 を作れません（%2）")
                              .arg(native(backup.fileName()), backup.errorString()));
        if (attempt == 1000)
            throw failure(
                QStringLiteral("バックアップの名前が空いていません（%1）").arg(native(backup.fileName())));
    }
    const bool written = forEachOriginalPiece(image, [&](std::span<const std::uint8_t> piece) {
        return backup.write(reinterpret_cast<const char*>(piece.data()), qint64(piece.size()))
            == qint64(piece.size());
    });
    // The creation's mode was narrowed by the umask; the save's own bits are what it must have.
    const bool complete = written && backup.setPermissions(mode) && SyncFileToDisk(backup);
    const QString why = backup.errorString();
    backup.close();
    if (!complete || backup.error() != QFileDevice::NoError) {
        // An incomplete copy is no backup, and must not be taken for one.
        QFile::remove(backup.fileName());
        throw failure(
            QStringLiteral("バックアップ %1 を書き込めません（%2）").arg(native(backup.fileName()), why));
    }
    if (!SyncDirectory(QFileInfo(backup.fileName()).absolutePath()))
        throw failure(QStringLiteral("バックアップ %1 のフォルダをディスクに書き込めません")
                          .arg(native(backup.fileName())));
    return backup.fileName();
}
