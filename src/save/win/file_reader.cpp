/*
 * Reads a regular file through one handle that lives as long as the object. The constructor ends
 * with an open disk file or throws, so the other methods use the handle unchecked. Read and Rewind
 * leave their outcome in lastError_ for LastError to put into words, while the constructor and
 * Identity throw EReadError.
 */
#include "save/file_reader.h"

#include "record/save_image.h"
#include "save/system_error.h"
#include "save/win/handle_identity.h"
#include "save/win/win_text.h"

#include <QDir>
#include <algorithm>
#include <windows.h>

namespace {

[[noreturn]] void raise(const QString& path, const QString& cause)
{
    throw EReadError(
        QStringLiteral("%1 を読み込めません（%2）").arg(QDir::toNativeSeparators(path), cause).toStdString());
}

} // namespace

TFileReader::TFileReader(const QString& path)
    : path_(path)
{
    // Others may read the file meanwhile but not write or delete it; the open fails if a program
    // already has it open for writing.
    const HANDLE handle = CreateFileW(ToWide(QDir::toNativeSeparators(path)).c_str(), GENERIC_READ,
        FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        raise(path, SystemErrorText(LastSystemError()));
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        // The destructor does not run when a constructor throws, so the handle must be closed
        // here.
        CloseHandle(handle);
        raise(path, QStringLiteral("通常のファイルではありません"));
    }
    handle_ = handle;
}

TFileReader::~TFileReader()
{
    CloseHandle(handle_);
}

bool TFileReader::Rewind()
{
    const bool done = SetFilePointerEx(handle_, LARGE_INTEGER {}, nullptr, FILE_BEGIN);
    lastError_ = done ? 0 : int(GetLastError());
    return done;
}

std::int64_t TFileReader::Read(void* buffer, std::int64_t count)
{
    std::int64_t done = 0;
    lastError_ = 0;
    while (done < count) {
        const DWORD chunk = DWORD(std::min<std::int64_t>(count - done, 1 << 30));
        DWORD n = 0;
        if (!ReadFile(handle_, static_cast<char*>(buffer) + done, chunk, &n, nullptr)) {
            lastError_ = int(GetLastError());
            break;
        }
        // Nothing read without an error is the end of the file: the count falls short and
        // lastError_ stays 0.
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

QString TFileReader::LastError() const
{
    return lastError_ == 0 ? QStringLiteral("ファイルの終わりです") : SystemErrorText(lastError_);
}

FileIdentity TFileReader::Identity() const
{
    bool ok = false;
    const FileIdentity identity = IdentityOfHandle(handle_, &ok);
    if (!ok)
        raise(path_, SystemErrorText(LastSystemError()));
    return identity;
}
