#pragma once

#include "save/file_identity.h"

#include <QString>
#include <cstdint>
#include <optional>

// A regular file opened by name for reading alone, never blocking: a FIFO, device, socket or folder
// under the name is refused, so a reader on another thread can always be stopped.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& fileName);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // False when the name could not be opened that way.
    bool IsOpen() const;
    // Whether the open refused what the name holds for not being a regular file (a folder too).
    bool NotRegular() const { return notRegular_; }
    // The size when opened; -1 when not open.
    std::int64_t Size() const { return size_; }
    // Up to `count` bytes; 0 at the end of the file, -1 on failure.
    std::int64_t Read(void* buffer, std::int64_t count);
    // Back to the start; false on failure (Why).
    bool Rewind();
    // The cause (save/system_error.h) of a failed open or of the last failed read or rewind.
    QString Why() const { return why_; }
    // The open file's identity and size; none, with the cause in *why, when the system cannot tell.
    std::optional<FileIdentity> Identity(QString* why) const;

    // The cause given for a file that holds more than its reader allows.
    static QString TooLargeText();

private:
    std::int64_t size_ = -1;
    QString why_;
    bool notRegular_ = false;
#ifdef _WIN32
    void* handle_ = nullptr; // a Win32 HANDLE
#else
    int fd_ = -1;
#endif
};

// The cause given for a file that is not a regular one.
QString NotRegularFileText();
