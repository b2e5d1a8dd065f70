#pragma once

#include "record/conversion.h"
#include "save/file_identity.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class TFileReader;
class TFileStream;

// The save changed since it was read, or its backup could not be made: nothing was written to it.
class ESaveGuardError : public Exception {
public:
    using Exception::Exception;
};

// The bytes of a file in order, handed to `take` piece by piece; false from `take` stops them.
// Answers whether every piece was taken.
using TakePiece = std::function<bool(std::span<const std::uint8_t>)>;
using Pieces = std::function<bool(const TakePiece& take)>;

// Guards one save from its read to its write-back: the image goes back only over the very file
// that was read, unchanged since, and only once a whole copy of what was read lies beside it on
// the disk; what was written is read back.
//
//     SaveGuard guard(fileName, stream);          // right after the read
//     guard.KeepOriginal(image, offset, 13);      // before the edit changes the image
//     guard.WriteBack(stream, image);             // all of the following, in this order:
//       CheckUnchanged(stream, image)             //   same file, size, time and bytes
//       WriteBackup(image)                        //   "<save>.<YYYYMMDD-HHMMSS>.bak", whole, synced
//       CheckUnchanged(stream, image, backup)     //   the same again, the backup on the disk
//       Overwrite(...)                            //   room reserved, the image written and flushed
//       CheckWritten(stream, ..., backup)         //   same file and size, and the image read back
//
// Each step raises ESaveGuardError with a message that names the file and the cause, and, once
// the backup exists, the backup. The system's part is FileIdentity (file_identity.h,
// TFileStream::Identity), TBackupFile (backup_file.h) and SyncDirectory; the rest is the same
// everywhere.
class SaveGuard {
public:
    SaveGuard(const QString& fileName, const TFileStream& stream);

    // Remembers the bytes of the one range that an edit is about to change.
    void KeepOriginal(std::span<const std::uint8_t> image, std::int32_t offset, std::int32_t count);

    // The name still denotes the file that was read, with the size and modification time it had,
    // and a fresh read gives the bytes that were read: by the bytes, since a file system may keep
    // times in steps of seconds. Once `backup` exists, a failure names it.
    void CheckUnchanged(
        TFileStream& stream, std::span<const std::uint8_t> image, const QString& backup = {}) const;
    // The same without the read.
    void CheckSameFile(const TFileStream& stream) const;
    // Whether the file, read from its start in pieces, holds `content`, which ends where its
    // `size` bytes do; a read that ends early leaves its cause in *readError.
    static bool Holds(TFileStream& stream, std::int64_t size, const Pieces& content, QString* readError);

    // Writes the image as it was read beside the save, with the save's owner, group (where the
    // program may set them) and permission bits: under a hidden temporary name first
    // (".<save>.<stamp>.tmp"), on the disk, then given its name, and the folder's entry put on the
    // disk; answers its path. A name already taken is never touched: -2, -3, ... go before ".bak".
    // Backups are never deleted; a temporary is, also one that a killed run left.
    QString WriteBackup(std::span<const std::uint8_t> image) const;

    // Makes `content` (`size` bytes) the whole of the file: the room reserved first, so that a
    // full disk fails with nothing changed; should a write fail all the same, `was` (`wasSize`
    // bytes, what the file held) goes back before EWriteError is raised with the cause and
    // whether it went back. Also failures of `content` itself end there.
    static void Overwrite(TFileStream& stream, std::int64_t size, const Pieces& content, std::int64_t wasSize,
        const Pieces& was);

    // After the write-back and its flush: the name still denotes the file that was written, of
    // the size written, and it reads back as `content`. `backup` is named in the failure.
    void CheckWritten(
        TFileStream& stream, std::int64_t size, const Pieces& content, const QString& backup) const;

    // The steps above, from CheckUnchanged to CheckWritten; answers the backup's path.
    QString WriteBack(TFileStream& stream, std::span<const std::uint8_t> image) const;

    // "<save>.<stamp>.bak", "<save>.<stamp>-2.bak", ...; a name too long for the folder keeps the
    // start of the save's name, whole characters only, and a short digest of the whole name
    // ("<start>~<8 hex digits>.<stamp>.bak"), so that the whole name fits and stays the save's own.
    static QString BackupName(const QString& fileName, const QString& stamp, int attempt);
    // The hidden temporary that a backup of this stamp and attempt is written under first, cut as
    // BackupName cuts; the clean-up before each backup removes one that a killed write left.
    static QString TemporaryName(const QString& fileName, const QString& stamp, int attempt);
    // The names that a backup of this stamp and attempt may carry: BackupName's, and the shortened
    // name without the digest that earlier versions gave.
    static QStringList BackupNames(const QString& fileName, const QString& stamp, int attempt);

private:
    // The image as it was read, in pieces: the image with the kept range put back.
    bool forEachOriginalPiece(std::span<const std::uint8_t> image, const TakePiece& take) const;
    // Why the stream's file is no longer the one that was read; empty when it still is.
    QString sameFileCause(const TFileStream& stream) const;
    ESaveGuardError failure(const QString& cause) const;
    ESaveGuardError failure(const QString& cause, const QString& backup) const;
    void removeAbandonedTemporaries() const;
    // Runs one step of the backup's making; its failure names `what`.
    template <typename Step> bool backupStep(const QString& what, Step step) const;

    QString fileName_;
    FileIdentity read_;
    std::int32_t keptOffset_ = -1;
    std::vector<std::uint8_t> kept_;
};

// The pieces of bytes held in memory: one piece.
Pieces PiecesOf(std::span<const std::uint8_t> bytes);
// The file's bytes from its start to its end, read piece by piece; a failed read raises EReadError
// naming the file.
Pieces PiecesOfFile(TFileReader& file);
