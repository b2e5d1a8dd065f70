/*
 * Opens a regular file for reading and reports a failed open without throwing: the object then
 * stays closed, with the cause in why_. handle_ and size_ are set only after the checks have
 * passed, so a handle that is not null stands for an open disk file. Read, Rewind and Identity
 * test it themselves and may be called on a closed object.
 */
#include "save/read_only_file.h"

#include "save/system_error.h"
#include "save/win/handle_identity.h"
#include "save/win/win_text.h"

#include <QDir>
#include <algorithm>
#include <windows.h>

ReadOnlyFile::ReadOnlyFile(const QString& fileName)
{
    // While this handle is open, other programs can read the file but not write to it or delete
    // it.
    const HANDLE file = CreateFileW(ToWide(QDir::toNativeSeparators(fileName)).c_str(), GENERIC_READ,
        FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        why_ = SystemErrorText(LastSystemError());
        return;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    LARGE_INTEGER size {};
    // A pipe, a console or a device by that name is never read.
    if (GetFileType(file) != FILE_TYPE_DISK)
        notRegular_ = true;
    else if (!GetFileInformationByHandle(file, &info))
        why_ = SystemErrorText(LastSystemError());
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        notRegular_ = true;
    else if (!GetFileSizeEx(file, &size))
        why_ = SystemErrorText(LastSystemError());
    if (notRegular_)
        why_ = NotRegularFileText();
    // why_ also serves as the failure flag. That works because SystemErrorText gives some text
    // even for a code it does not know.
    if (!why_.isEmpty()) {
        CloseHandle(file);
        return;
    }
    handle_ = file;
    size_ = size.QuadPart;
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (handle_)
        CloseHandle(handle_);
}

bool ReadOnlyFile::IsOpen() const
{
    return handle_ != nullptr;
}

// Makes one call of at most 1 GiB, so fewer bytes than asked for is no error: 0 is the end of the
// file and -1 a failure.
std::int64_t ReadOnlyFile::Read(void* buffer, std::int64_t count)
{
    if (!handle_)
        return -1;
    DWORD n = 0;
    if (!ReadFile(handle_, buffer, DWORD(std::min<std::int64_t>(count, 1 << 30)), &n, nullptr)) {
        why_ = SystemErrorText(LastSystemError());
        return -1;
    }
    return std::int64_t(n);
}

bool ReadOnlyFile::Rewind()
{
    if (!handle_)
        return false;
    if (SetFilePointerEx(handle_, LARGE_INTEGER {}, nullptr, FILE_BEGIN))
        return true;
    why_ = SystemErrorText(LastSystemError());
    return false;
}

std::optional<FileIdentity> ReadOnlyFile::Identity(QString* why) const
{
    if (!handle_) {
        *why = why_;
        // The caller gets the cause that the constructor kept.
        return std::nullopt;
    }
    bool ok = false;
    const FileIdentity identity = IdentityOfHandle(handle_, &ok);
    if (!ok) {
        *why = SystemErrorText(LastSystemError());
        return std::nullopt;
    }
    return identity;
}

QString ReadOnlyFile::TooLargeText()
{
    return SystemErrorText(ERROR_FILE_TOO_LARGE);
}
