/*
 * Reads, writes and resizes an existing disk file that is held exclusively. The constructor opens
 * the handle or throws EFOpenError and the destructor closes it, so the methods between use it
 * unchecked. Read, Write and Seek answer with a count or position and leave the cause of a failure
 * in lastError_; Identity, SetSize, Reserve and FlushToDisk throw EWriteError instead. Read, Write
 * and Seek share the handle's one file pointer, which SetSize moves and then puts back.
 */
#include "save/file_stream.h"

#include "save/read_only_file.h"
#include "save/system_error.h"
#include "save/win/handle_identity.h"
#include "save/win/win_text.h"

#include <QDir>
#include <algorithm>
#include <windows.h>

namespace {

std::string reason(const QString& fileName, const QString& what)
{
    return QStringLiteral("ファイル %1 を開けません (%2)")
        .arg(QDir::toNativeSeparators(fileName), what)
        .toStdString();
}

} // namespace

TFileStream::TFileStream(const QString& fileName)
{
    // Share mode 0: while the stream lives, no other program can open the file at all.
    handle_ = CreateFileW(ToWide(QDir::toNativeSeparators(fileName)).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        throw EFOpenError(reason(fileName,
            error == ERROR_SHARING_VIOLATION ? QStringLiteral("他のプログラムが使用中です")
                                             : SystemErrorText(int(error))));
    }
    if (GetFileType(handle_) != FILE_TYPE_DISK) {
        // A constructor that throws gets no destructor call, so the handle is closed before the
        // throw.
        CloseHandle(handle_);
        throw EFOpenError(reason(fileName, NotRegularFileText()));
    }
}

TFileStream::~TFileStream()
{
    CloseHandle(handle_);
}

// Answers -1 when the system cannot tell; Reserve then does nothing.
std::int64_t TFileStream::Size() const
{
    LARGE_INTEGER size {};
    return GetFileSizeEx(handle_, &size) ? size.QuadPart : -1;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    // An origin that is neither the beginning nor the current position counts from the end.
    const DWORD method = origin == soFromBeginning ? FILE_BEGIN
        : origin == soFromCurrent                  ? FILE_CURRENT
                                                   : FILE_END;
    LARGE_INTEGER distance {}, position {};
    distance.QuadPart = offset;
    if (SetFilePointerEx(handle_, distance, &position, method)) {
        lastError_ = 0;
        return position.QuadPart;
    }
    lastError_ = int(GetLastError());
    return -1;
}

namespace {

// One call moves at most a DWORD's worth; go on until all of it or nothing more.
template <typename Buffer, typename Transfer>
std::int64_t transferAll(Buffer* buffer, std::int64_t count, Transfer transfer)
{
    std::int64_t done = 0;
    while (done < count) {
        // The cap of 1 GiB keeps the cast to DWORD lossless: a count of 3 GiB goes in three full
        // calls.
        const DWORD chunk = DWORD(std::min<std::int64_t>(count - done, 1 << 30));
        DWORD n = 0;
        // Bytes moved before a failure still count, so callers see a short total rather than an
        // error value.
        if (!transfer(buffer + done, chunk, &n) || n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

std::int64_t TFileStream::Read(void* buffer, std::int64_t count)
{
    // Cleared first because a read at the end of the file succeeds and sets no error. The short
    // count would otherwise be blamed on a code left by some earlier call.
    SetLastError(0);
    const std::int64_t done = transferAll(static_cast<char*>(buffer), count,
        [this](char* at, DWORD n, DWORD* moved) { return ReadFile(handle_, at, n, moved, nullptr); });
    lastError_ = done == count ? 0 : int(GetLastError());
    return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count)
{
    SetLastError(0);
    const std::int64_t done = transferAll(static_cast<const char*>(buffer), count,
        [this](const char* at, DWORD n, DWORD* moved) { return WriteFile(handle_, at, n, moved, nullptr); });
    lastError_ = done == count ? 0 : int(GetLastError());
    return done;
}

QString TFileStream::LastError() const
{
    return lastError_ == 0 ? QStringLiteral("ファイルの終わりです") : SystemErrorText(lastError_);
}

FileIdentity TFileStream::Identity() const
{
    bool ok = false;
    const FileIdentity identity = IdentityOfHandle(handle_, &ok);
    if (!ok)
        throw EWriteError(QStringLiteral("ファイルの状態を調べられません (%1)")
                              .arg(SystemErrorText(LastSystemError()))
                              .toStdString());
    return identity;
}

void TFileStream::SetSize(std::int64_t size)
{
    LARGE_INTEGER current {};
    LARGE_INTEGER end {};
    end.QuadPart = size;
    // The end of a Win32 file is where its pointer stands; the pointer goes back afterwards.
    const bool done = SetFilePointerEx(handle_, LARGE_INTEGER {}, &current, FILE_CURRENT)
        && SetFilePointerEx(handle_, end, nullptr, FILE_BEGIN) && SetEndOfFile(handle_);
    // Taken before the pointer is put back, since that call can replace the code.
    const DWORD error = GetLastError();
    // After a cut the restored pointer may stand past the new end.
    SetFilePointerEx(handle_, current, nullptr, FILE_BEGIN);
    if (!done)
        throw EWriteError(QStringLiteral("ファイルの大きさを変えられません (%1)")
                              .arg(SystemErrorText(int(error)))
                              .toStdString());
}

// Claims disk space ahead of the writes, so a full disk can show here and not halfway through
// them. In a file of 100 bytes, a size of 80 does nothing, 100 sets only the allocation, and 150
// also moves the end to 150.
void TFileStream::Reserve(std::int64_t size)
{
    const std::int64_t now = Size();
    if (size <= 0 || now < 0 || size < now)
        return;
    // An allocation below the end would cut the file: only at or past it.
    FILE_ALLOCATION_INFO allocation {};
    allocation.AllocationSize.QuadPart = size;
    bool done = SetFileInformationByHandle(handle_, FileAllocationInfo, &allocation, sizeof allocation);
    // The allocation alone leaves the file's length as it was; a longer file needs its end moved
    // too.
    if (done && size > now) {
        FILE_END_OF_FILE_INFO end {};
        end.EndOfFile.QuadPart = size;
        done = SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end);
    }
    // Means something only when done is false. The codes let through below count as success, and
    // the file then keeps its old length.
    const DWORD error = GetLastError();
    // A file system that keeps no allocation of its own answers that it cannot.
    if (!done && error != ERROR_INVALID_PARAMETER && error != ERROR_INVALID_FUNCTION
        && error != ERROR_CALL_NOT_IMPLEMENTED && error != ERROR_NOT_SUPPORTED)
        throw EWriteError(
            QStringLiteral("ディスクに場所を取れません (%1)").arg(SystemErrorText(int(error))).toStdString());
}

// Written data may still sit in the system's cache; this returns once it has been handed to the
// disk.
void TFileStream::FlushToDisk()
{
    if (!FlushFileBuffers(handle_))
        throw EWriteError(QStringLiteral("ファイルをディスクに書き込めません (%1)")
                              .arg(SystemErrorText(LastSystemError()))
                              .toStdString());
}
