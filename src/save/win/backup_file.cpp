#include "save/backup_file.h"

#include "save/system_error.h"
#include "save/win/win_text.h"

#include <QDir>
#include <algorithm>
#include <windows.h>

namespace {

std::wstring wide(const QString& name)
{
    return ToWide(QDir::toNativeSeparators(name));
}

[[noreturn]] void raise(const QString& what, DWORD error)
{
    throw EBackupError(QStringLiteral("%1（%2）").arg(what, SystemErrorText(int(error))).toStdString());
}

bool taken(DWORD error)
{
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

} // namespace

TBackupFile::~TBackupFile()
{
    close();
    if (!temporary_.isEmpty() && !published_)
        DeleteFileW(wide(temporary_).c_str());
}

void TBackupFile::close()
{
    if (handle_ && handle_ != INVALID_HANDLE_VALUE)
        CloseHandle(handle_);
    handle_ = nullptr;
}

// New files take the folder's inherited access rights, as the save did; there are no bits to copy.
bool TBackupFile::Create(const QString& temporaryName, const QString&)
{
    // Shared for reading only: while it is written, no other run can remove it.
    const HANDLE handle = CreateFileW(wide(temporaryName).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (taken(error))
            return false;
        raise(QStringLiteral("作れません"), error);
    }
    handle_ = handle;
    temporary_ = temporaryName;
    published_ = false;
    return true;
}

void TBackupFile::Write(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size(), 1 << 30));
        DWORD n = 0;
        if (!WriteFile(handle_, bytes.data(), chunk, &n, nullptr))
            raise(QStringLiteral("書き込めません"), GetLastError());
        if (n == 0)
            raise(QStringLiteral("書き込めません"), ERROR_DISK_FULL);
        bytes = bytes.subspan(n);
    }
}

void TBackupFile::FlushToDisk()
{
    if (!FlushFileBuffers(handle_))
        raise(QStringLiteral("ディスクに書き込めません"), GetLastError());
}

bool TBackupFile::Publish(const QString& name)
{
    // A file that is open cannot be renamed.
    close();
    // Without MOVEFILE_REPLACE_EXISTING a taken name fails the move; write-through returns only
    // once the new name is on the disk.
    if (MoveFileExW(wide(temporary_).c_str(), wide(name).c_str(), MOVEFILE_WRITE_THROUGH)) {
        published_ = true;
        return true;
    }
    const DWORD error = GetLastError();
    if (taken(error))
        return false;
    raise(QStringLiteral("名前を付けられません"), error);
}

void RemoveAbandonedTemporary(const QString& name)
{
    const DWORD attributes = GetFileAttributesW(wide(name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES
        || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return;
    // Fails while a running program holds it open.
    DeleteFileW(wide(name).c_str());
}

bool NameFitsFolder(const QString& folder, const QString& name)
{
    // No "\\?\" form is used: the whole path must stay within MAX_PATH, its end included.
    const QString full = QDir::toNativeSeparators(QDir(folder).absoluteFilePath(name));
    return name.size() <= 255 && full.size() < MAX_PATH;
}
