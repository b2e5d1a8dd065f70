#include "save/save_guard.h"

#include "record/save_image.h"
#include "save/backup_file.h"
#include "save/directory_sync.h"
#include "save/file_reader.h"
#include "save/file_stream.h"
#include "save/system_error.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>

namespace {

// Pieces of the fresh read; a save of any size costs this much memory more.
constexpr std::int64_t chunkSize = 256 << 10;

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

ESaveGuardError failureOf(const QString& fileName, const QString& cause)
{
    return ESaveGuardError(QStringLiteral("%1: %2").arg(native(fileName), cause).toStdString());
}

// Reads the file from its start and compares it with `content`, which must end where the file's
// `size` bytes do; false at the first difference, and *readError set when a read ends early.
bool fileHolds(TFileStream& stream, std::int64_t size, const Pieces& content, QString* readError)
{
    if (stream.Seek(0, soFromBeginning) != 0) {
        *readError = QStringLiteral("シークできません");
        return false;
    }
    std::vector<std::uint8_t> fresh(std::size_t(std::clamp<std::int64_t>(size, 1, chunkSize)));
    std::int64_t compared = 0;
    try {
        const bool same = content([&](std::span<const std::uint8_t> piece) {
            while (!piece.empty()) {
                const std::size_t count = std::min(piece.size(), fresh.size());
                if (compared + std::int64_t(count) > size)
                    return false;
                const std::int64_t got = stream.Read(fresh.data(), std::int64_t(count));
                if (got != std::int64_t(count)) {
                    *readError = stream.LastError();
                    return false;
                }
                if (std::memcmp(fresh.data(), piece.data(), count) != 0)
                    return false;
                compared += std::int64_t(count);
                piece = piece.subspan(count);
            }
            return true;
        });
        return same && compared == size;
    } catch (const Exception& e) {
        *readError = QString::fromUtf8(e.what());
        return false;
    }
}

// Short, and the same on every system: the first 4 bytes of SHA-256 of the name in UTF-8.
QString digestOfName(const QString& name)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).left(4).toHex());
}

// "<lead><save's name><tail>" within the folder's limits; where it does not fit, the name's start
// loses whole characters from its end, never a part of one (a UTF-8 sequence on POSIX, a
// surrogate pair on Windows), never all of them, and `mark` follows it.
QString fitted(const QString& fileName, const QString& lead, const QString& tail, const QString& mark)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    QString start = QFileInfo(fileName).fileName();
    if (NameFitsFolder(folder, lead + start + tail))
        return QDir(folder).filePath(lead + start + tail);
    while (!NameFitsFolder(folder, lead + start + mark + tail)) {
        const qsizetype last = start.size() >= 2 && start.back().isLowSurrogate()
                && start.at(start.size() - 2).isHighSurrogate()
            ? 2
            : 1;
        if (start.size() <= last)
            throw failureOf(
                fileName, QStringLiteral("フォルダの名前が長すぎて、バックアップの名前が収まりません"));
        start.chop(last);
    }
    return QDir(folder).filePath(lead + start + mark + tail);
}

QString digestMark(const QString& fileName)
{
    return u'~' + digestOfName(QFileInfo(fileName).fileName());
}

QString tailOf(const QString& stamp, int attempt, const QString& end)
{
    return u'.' + stamp + (attempt > 1 ? QStringLiteral("-%1").arg(attempt) : QString()) + end;
}

// Hidden, and ending otherwise than a backup: never taken for one.
QString temporaryName(const QString& fileName, const QString& stamp, int attempt, const QString& mark)
{
    return fitted(fileName, QStringLiteral("."), tailOf(stamp, attempt, QStringLiteral(".tmp")), mark);
}

// The stamp and the number of a temporary's name, read from its end.
const QRegularExpression temporaryTail(QStringLiteral("\\.(\\d{8}-\\d{6})(?:-(\\d{1,9}))?\\.tmp\\z"));

} // namespace

Pieces PiecesOf(std::span<const std::uint8_t> bytes)
{
    return [bytes](const TakePiece& take) { return take(bytes); };
}

Pieces PiecesOfFile(TFileReader& file)
{
    return [&file](const TakePiece& take) {
        if (!file.Rewind())
            throw EReadError(QStringLiteral("%1 を読み込めません（%2）")
                                 .arg(native(file.Path()), file.LastError())
                                 .toStdString());
        std::vector<std::uint8_t> piece(static_cast<std::size_t>(chunkSize));
        for (;;) {
            const std::int64_t got = file.Read(piece.data(), chunkSize);
            if (got > 0 && !take(std::span<const std::uint8_t>(piece.data(), std::size_t(got))))
                return false;
            if (got < chunkSize) {
                if (file.Failed())
                    throw EReadError(QStringLiteral("%1 を読み込めません（%2）")
                                         .arg(native(file.Path()), file.LastError())
                                         .toStdString());
                return true;
            }
        }
    };
}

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

bool SaveGuard::forEachOriginalPiece(std::span<const std::uint8_t> image, const TakePiece& take) const
{
    if (keptOffset_ < 0)
        return take(image);
    const std::size_t at = std::size_t(keptOffset_);
    return take(image.first(at)) && take(std::span<const std::uint8_t>(kept_))
        && take(image.subspan(at + kept_.size()));
}

bool SaveGuard::Holds(TFileStream& stream, std::int64_t size, const Pieces& content, QString* readError)
{
    return fileHolds(stream, size, content, readError);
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

void SaveGuard::CheckUnchanged(
    TFileStream& stream, std::span<const std::uint8_t> image, const QString& backup) const
{
    const auto fail
        = [&](const QString& cause) { return backup.isEmpty() ? failure(cause) : failure(cause, backup); };
    if (const QString cause = sameFileCause(stream); !cause.isEmpty())
        throw fail(cause);
    QString readError;
    const bool same = fileHolds(
        stream, std::int64_t(image.size()),
        [&](const TakePiece& take) { return forEachOriginalPiece(image, take); }, &readError);
    if (!readError.isEmpty())
        throw fail(QStringLiteral("確認のために読み直せません（%1）").arg(readError));
    if (!same)
        throw fail(QStringLiteral("読み込んだ後に内容が他のプログラムに書き換えられました"));
    // A write while it was being read again.
    if (const QString cause = sameFileCause(stream); !cause.isEmpty())
        throw fail(cause);
}

void SaveGuard::CheckWritten(
    TFileStream& stream, std::int64_t size, const Pieces& content, const QString& backup) const
{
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
    const bool same = fileHolds(stream, size, content, &readError);
    if (!readError.isEmpty())
        throw failure(QStringLiteral("書き込んだ内容を確かめられません（%1）").arg(readError), backup);
    if (!same)
        throw failure(QStringLiteral("書き込み中に他のプログラムが書き換えました"), backup);
}

namespace {

// `content` written over the file from its start, the file ended after it and flushed; the cause
// of a failure, empty when all went well. The file was `before` bytes long.
QString writeWhole(TFileStream& stream, std::int64_t size, const Pieces& content, std::int64_t before)
{
    if (stream.Seek(0, soFromBeginning) != 0)
        return QStringLiteral("シークできません（%1）").arg(stream.LastError());
    QString cause;
    std::int64_t written = 0;
    try {
        const bool whole = content([&](std::span<const std::uint8_t> piece) {
            if (stream.Write(piece.data(), std::int64_t(piece.size())) != std::int64_t(piece.size())) {
                cause = QStringLiteral("ファイルに書き込めません（%1）").arg(stream.LastError());
                return false;
            }
            written += std::int64_t(piece.size());
            return true;
        });
        if (whole && written != size)
            cause = QStringLiteral("書き込む内容の大きさが違います（%1 / %2 バイト）").arg(written).arg(size);
        // Another length is another program's write: the read-back tells of it, nothing cuts it away.
        const std::int64_t now = stream.Size();
        if (cause.isEmpty() && now != size && now == std::max(size, before))
            stream.SetSize(size);
        if (cause.isEmpty())
            stream.FlushToDisk();
    } catch (const Exception& e) {
        cause = QString::fromUtf8(e.what());
    }
    return cause;
}

} // namespace

void SaveGuard::Overwrite(
    TFileStream& stream, std::int64_t size, const Pieces& content, std::int64_t wasSize, const Pieces& was)
{
    // Nothing has changed yet when there is no room; a length taken in part goes again.
    try {
        stream.Reserve(size);
    } catch (const EWriteError&) {
        if (stream.Size() > wasSize)
            stream.SetSize(wasSize);
        throw;
    }
    const std::int64_t reserved = std::max(size, wasSize);
    const QString cause = writeWhole(stream, size, content, reserved);
    if (cause.isEmpty())
        return;
    // The bytes that the write replaced go back before anyone is told.
    const QString back = writeWhole(stream, wasSize, was, reserved);
    throw EWriteError(
        (back.isEmpty() ? QStringLiteral("%1。書き込む前の内容に戻しました").arg(cause)
                        : QStringLiteral("%1。書き込む前の内容にも戻せませんでした（%2）").arg(cause, back))
            .toStdString());
}

QString SaveGuard::WriteBack(TFileStream& stream, std::span<const std::uint8_t> image) const
{
    CheckUnchanged(stream, image);
    const QString backup = WriteBackup(image);
    // A write while the backup was made, also one that left the size and time as they were.
    CheckUnchanged(stream, image, backup);
    const std::int64_t size = std::int64_t(image.size());
    try {
        Overwrite(stream, size, PiecesOf(image), size,
            [&](const TakePiece& take) { return forEachOriginalPiece(image, take); });
    } catch (const Exception& e) {
        throw failure(QString::fromUtf8(e.what()), backup);
    }
    CheckWritten(stream, size, PiecesOf(image), backup);
    return backup;
}

QString SaveGuard::BackupName(const QString& fileName, const QString& stamp, int attempt)
{
    return fitted(fileName, QString(), tailOf(stamp, attempt, QStringLiteral(".bak")), digestMark(fileName));
}

QStringList SaveGuard::BackupNames(const QString& fileName, const QString& stamp, int attempt)
{
    QStringList names { BackupName(fileName, stamp, attempt) };
    try {
        const QString earlier
            = fitted(fileName, QString(), tailOf(stamp, attempt, QStringLiteral(".bak")), QString());
        if (earlier != names[0])
            names << earlier;
    } catch (const ESaveGuardError&) {
    }
    return names;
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
    // Listed as the backups are: nothing but a name that this save's own backups use on their
    // way, now or in an earlier version, is ever taken for an abandoned temporary.
    const QStringList entries
        = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& entry : entries) {
        const QRegularExpressionMatch match = temporaryTail.match(entry);
        if (!entry.startsWith(u'.') || !match.hasMatch())
            continue;
        const QString stamp = match.captured(1);
        const int attempt = match.hasCaptured(2) ? match.captured(2).toInt() : 1;
        const auto namesFor = [&](const QString& name) {
            const QString path = folder.filePath(name);
            QStringList names { QFileInfo(temporaryName(path, stamp, attempt, digestMark(path))).fileName() };
            const QString earlier = QFileInfo(temporaryName(path, stamp, attempt, QString())).fileName();
            if (earlier != names[0])
                names << earlier;
            return names;
        };
        try {
            const QStringList mine = namesFor(save.fileName());
            if (!mine.contains(entry))
                continue;
            // A name cut without a digest that another file here would be given too may be its.
            if (entry != mine[0] && std::any_of(entries.begin(), entries.end(), [&](const QString& other) {
                    return other != save.fileName() && !temporaryTail.match(other).hasMatch()
                        && namesFor(other).contains(entry);
                }))
                continue;
        } catch (const ESaveGuardError&) {
            continue;
        }
        RemoveAbandonedTemporary(folder.filePath(entry));
    }
}

QString SaveGuard::TemporaryName(const QString& fileName, const QString& stamp, int attempt)
{
    return temporaryName(fileName, stamp, attempt, digestMark(fileName));
}

QString SaveGuard::WriteBackup(std::span<const std::uint8_t> image) const
{
    removeAbandonedTemporaries();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    constexpr int attempts = 1000;
    TBackupFile backup;
    QString temporary;
    for (int attempt = 1;; ++attempt) {
        temporary = TemporaryName(fileName_, stamp, attempt);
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
