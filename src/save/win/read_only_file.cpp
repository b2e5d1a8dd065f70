#include "save/read_only_file.h"

#include "save/win/win_text.h"

#include <QDir>
#include <algorithm>
#include <windows.h>

ReadOnlyFile::ReadOnlyFile(const QString& fileName)
{
    const HANDLE file = CreateFileW(ToWide(QDir::toNativeSeparators(fileName)).c_str(), GENERIC_READ,
        FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    BY_HANDLE_FILE_INFORMATION info {};
    LARGE_INTEGER size {};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !GetFileSizeEx(file, &size)) {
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

std::int64_t ReadOnlyFile::Read(void* buffer, std::int64_t count)
{
    if (!handle_)
        return -1;
    DWORD n = 0;
    if (!ReadFile(handle_, buffer, DWORD(std::min<std::int64_t>(count, 1 << 30)), &n, nullptr))
        return -1;
    return std::int64_t(n);
}
