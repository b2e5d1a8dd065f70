/*
 * Reads a disk file from start to end into memory, holding it to the limit both before and during
 * the read. Failures after the open go through fail, which sets the cause, closes the handle and
 * answers none.
 */
#include "save/whole_file.h"

#include "save/system_error.h"
#include "save/win/win_text.h"

#include <QDir>
#include <windows.h>

namespace {

std::optional<QByteArray> fail(HANDLE file, QString* why, const QString& cause)
{
    *why = cause;
    // The cause is already text by now, so closing cannot replace the error code it came from.
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return std::nullopt;
}

} // namespace

QString NotRegularFileText()
{
    return QStringLiteral("通常のファイルではありません");
}

std::optional<QByteArray> ReadWholeFileBytes(const QString& path, QString* why, std::int64_t limit)
{
    const HANDLE file = CreateFileW(ToWide(QDir::toNativeSeparators(path)).c_str(), GENERIC_READ,
        FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fail(file, why, SystemErrorText(LastSystemError()));
    // A pipe, a console or a device by that name is never read.
    if (GetFileType(file) != FILE_TYPE_DISK)
        return fail(file, why, NotRegularFileText());
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(file, &size))
        return fail(file, why, SystemErrorText(LastSystemError()));
    // The limit itself is allowed: with a limit of 10, a file of 10 bytes passes and one of 11 is
    // refused.
    if (limit >= 0 && size.QuadPart > limit)
        return fail(file, why, SystemErrorText(ERROR_FILE_TOO_LARGE));
    QByteArray bytes;
    // Space is set aside only when a limit has bounded the size.
    if (limit >= 0)
        bytes.reserve(qsizetype(size.QuadPart));
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr))
            return fail(file, why, SystemErrorText(LastSystemError()));
        if (n == 0)
            break;
        // Counts what was really read, whatever size was reported before, and checks before
        // appending, so bytes never grows past the limit.
        if (limit >= 0 && bytes.size() + qsizetype(n) > limit)
            return fail(file, why, SystemErrorText(ERROR_FILE_TOO_LARGE));
        bytes.append(buffer, qsizetype(n));
    }
    CloseHandle(file);
    return bytes;
}
