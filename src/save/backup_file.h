#pragma once

#include "record/exception.h"

#include <QString>
#include <cstdint>
#include <span>

class EBackupError : public Exception {
public:
    using Exception::Exception;
};

// A backup on its way: the copy is written under a temporary name beside the save and takes its
// final name only once it is whole and on the disk, never over anything that holds that name. A
// copy cut short, even by a kill, never carries a backup's name.
class TBackupFile {
public:
    TBackupFile() = default;
    // A temporary that was never given its final name is removed.
    ~TBackupFile();
    TBackupFile(const TBackupFile&) = delete;
    TBackupFile& operator=(const TBackupFile&) = delete;

    // Makes the new file `temporaryName` with the owner, group and permission bits of `original`,
    // as far as the program may set them; false when the name is taken. Raises EBackupError with
    // the cause.
    bool Create(const QString& temporaryName, const QString& original);
    // Raise EBackupError with the cause.
    void Write(std::span<const std::uint8_t> bytes);
    void FlushToDisk();
    // Gives the copy the name `name` unless something holds it (false); raises EBackupError with
    // the cause. The folder's entry is not yet on the disk: SyncDirectory (directory_sync.h).
    bool Publish(const QString& name);

private:
    void close();

    QString temporary_;
    bool published_ = false;
#ifdef _WIN32
    void* handle_ = nullptr; // a Win32 HANDLE
#else
    int fd_ = -1;
#endif
};

// Removes the temporary `name` that a killed run left behind; one that a running program still
// writes is left alone, and so is anything that is not a plain file.
void RemoveAbandonedTemporary(const QString& name);

// Whether a file in `folder` may have the name `name`: the system's limit for a name (bytes on
// POSIX, UTF-16 units on Windows) and, on Windows, for the whole path.
bool NameFitsFolder(const QString& folder, const QString& name);
