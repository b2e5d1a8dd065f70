#pragma once

#include "record/exception.h"
#include "save/file_identity.h"

#include <QString>
#include <cstdint>

class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

class EWriteError : public Exception {
public:
    using Exception::Exception;
};

enum TSeekOrigin { soFromBeginning, soFromCurrent, soFromEnd };

// A save file opened for reading and writing with no sharing: a regular file only, with an
// exclusive lock taken at once (never waited for) and held until the stream is destroyed. On
// Windows the lock is the open's share mode 0, so no other program can open the file meanwhile.
class TFileStream {
public:
    // Raises EFOpenError when the file cannot be opened that way.
    explicit TFileStream(const QString& fileName);
    ~TFileStream();
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::int64_t Size() const;
    // The new position, -1 on failure.
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin);
    // Both return the count transferred, fewer on end of file or failure, and never raise.
    std::int64_t Read(void* buffer, std::int64_t count);
    std::int64_t Write(const void* buffer, std::int64_t count);
    // Why the last Seek failed or the last Read or Write transferred fewer bytes than asked, for a
    // message (save/system_error.h).
    QString LastError() const;
    // Ends the file at `size` bytes (the position stays); raises EWriteError when the system cannot.
    void SetSize(std::int64_t size);
    // Makes the disk hold room for `size` bytes of the file (its holes filled, a larger size taken
    // at its end) before any of them is written, so that a full disk fails here with the file
    // untouched; raises EWriteError when there is no room. A file system that cannot reserve
    // leaves the file as it is.
    void Reserve(std::int64_t size);
    // Puts what was written on the disk; raises EWriteError when the system cannot.
    void FlushToDisk();
    // The open file's identity, size and modification time; raises EWriteError when the system
    // cannot tell.
    FileIdentity Identity() const;

private:
#ifdef _WIN32
    void* handle_; // a Win32 HANDLE
#else
    int fd_ = -1;
#endif
    int lastError_ = 0; // errno, or GetLastError() on Windows, of the last failed Seek or short Read or Write
};
