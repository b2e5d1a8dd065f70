#include "save/whole_file.h"

#include "save/system_error.h"
#include "save/win/win_text.h"

#include <QDir>
#include <windows.h>

std::optional<QByteArray> ReadWholeFileBytes(const QString& path, QString* why)
{
    const HANDLE file = CreateFileW(ToWide(QDir::toNativeSeparators(path)).c_str(), GENERIC_READ,
        FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *why = SystemErrorText(LastSystemError());
        return std::nullopt;
    }
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
            *why = SystemErrorText(LastSystemError());
            CloseHandle(file);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, qsizetype(n));
    }
    CloseHandle(file);
    return bytes;
}
