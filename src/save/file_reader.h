#pragma once

#include "record/exception.h"
#include "save/file_identity.h"
#include "save/read_only_file.h"

#include <QString>
#include <cstdint>

// A file read from its start in pieces, without holding it whole: a regular file only, opened
// without waiting (a FIFO never blocks the open) and shared with readers.
class TFileReader {
public:
    // Raises EReadError "<path> を読み込めません（<cause>）" when the file cannot be opened that way.
    explicit TFileReader(const QString& path);
    TFileReader(const TFileReader&) = delete;
    TFileReader& operator=(const TFileReader&) = delete;

    // Back to the start; false on failure (LastError).
    bool Rewind();
    // The count read, fewer at the end of the file or on failure (LastError); never raises.
    std::int64_t Read(void* buffer, std::int64_t count);
    QString LastError() const;
    // Whether the last Read or Rewind ended by a failure rather than at the end of the file.
    bool Failed() const { return failed_; }
    // The open file's identity and size; raises EReadError when the system cannot tell.
    FileIdentity Identity() const;
    const QString& Path() const { return path_; }

private:
    QString path_;
    ReadOnlyFile file_;
    bool failed_ = false;
};
