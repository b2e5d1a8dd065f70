#pragma once

#include "platform/file_identity.h"
#include "record/conversion.h"

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

class TFileStream;

// The save changed since it was read, or its backup could not be made: nothing was written to it.
class ESaveGuardError : public Exception {
public:
    using Exception::Exception;
};

// Guards one save from its read to its write-back: the image goes back only over the very file
// that was read, unchanged since, and only once a copy of what was read lies beside it on the disk.
//
//     SaveGuard guard(fileName, stream);          // right after the read
//     guard.KeepOriginal(image, offset, 13);      // before the edit changes the image
//     guard.CheckUnchanged(stream, image);        // same file, size, time and bytes
//     guard.WriteBackup(image);                   // "<save>.<YYYYMMDD-HHMMSS>.bak", synced
//     guard.CheckSameFile(stream);                // the cheap part again, right before the write
//
// Each step raises ESaveGuardError with a message that names the file and the cause. The system's
// part is FileIdentity (file_identity.h, TFileStream::Identity) and SyncDirectory; the rest is
// the same everywhere.
class SaveGuard {
public:
    SaveGuard(const QString& fileName, const TFileStream& stream);

    // Remembers the bytes of the one range that an edit is about to change.
    void KeepOriginal(std::span<const std::uint8_t> image, std::int32_t offset, std::int32_t count);

    // The name still denotes the file that was read, with the size and modification time it had,
    // and a fresh read gives the bytes that were read.
    void CheckUnchanged(TFileStream& stream, std::span<const std::uint8_t> image) const;
    // The same without the read.
    void CheckSameFile(const TFileStream& stream) const;

    // Writes the image as it was read beside the save, with the save's permission bits, and puts
    // it and its folder entry on the disk; answers its path. A name already taken is never
    // touched: -2, -3, ... go before ".bak". Backups are never deleted; an incomplete one is.
    QString WriteBackup(std::span<const std::uint8_t> image) const;

    // "<save>.<stamp>.bak", "<save>.<stamp>-2.bak", ...
    static QString BackupName(const QString& fileName, const QString& stamp, int attempt);

private:
    // The image as it was read, in pieces: the image with the kept range put back.
    template <typename Take> bool forEachOriginalPiece(std::span<const std::uint8_t> image, Take take) const;
    ESaveGuardError failure(const QString& cause) const;

    QString fileName_;
    FileIdentity read_;
    std::int32_t keptOffset_ = -1;
    std::vector<std::uint8_t> kept_;
};
