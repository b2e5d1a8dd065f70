/*
 * Takes a file's volume, index, size and last write time as one FileIdentity, from a handle the
 * caller already holds or from a path opened just for the look.
 */
#include "save/file_identity.h"

#include "save/win/handle_identity.h"
#include "save/win/win_text.h"

#include <QDir>

FileIdentity IdentityOfHandle(HANDLE handle, bool* ok)
{
    BY_HANDLE_FILE_INFORMATION info {};
    *ok = GetFileInformationByHandle(handle, &info) != 0;
    // Windows gives each 64-bit number as two halves: a size with high 1 and low 5 is 4294967301.
    // A failed call still returns a value, so only *ok tells whether it counts.
    return { info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
        (std::int64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
        (std::int64_t(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime };
}

std::optional<FileIdentity> IdentityOfPath(const QString& fileName)
{
    // No access asked for and every sharing allowed: looking never disturbs the game or the stream.
    const HANDLE handle = CreateFileW(ToWide(QDir::toNativeSeparators(fileName)).c_str(), 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    bool ok = false;
    const FileIdentity identity = IdentityOfHandle(handle, &ok);
    CloseHandle(handle);
    if (!ok)
        return std::nullopt;
    return identity;
}
