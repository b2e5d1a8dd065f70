#pragma once

#include <QString>
#include <cstdint>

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
    // The size when opened; -1 when not open.
    std::int64_t Size() const { return size_; }
    // Up to `count` bytes; 0 at the end of the file, -1 on failure.
    std::int64_t Read(void* buffer, std::int64_t count);

private:
    std::int64_t size_ = -1;
#ifdef _WIN32
    void* handle_ = nullptr; // a Win32 HANDLE
#else
    int fd_ = -1;
#endif
};
