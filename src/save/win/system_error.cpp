/*
 * Turns a Win32 error code into text for the user. SystemErrorText looks for a fixed Japanese
 * wording first, then for the system's own message, and at last gives the bare number.
 * LastSystemError reads the calling thread's last error, so it must come right after the failed
 * call, before another call can replace the code.
 */
#include "save/system_error.h"

#include <windows.h>

namespace {

// Codes that mingw-w64's headers do not name.
constexpr DWORD diskQuotaExceeded = 1295; // ERROR_DISK_QUOTA_EXCEEDED
constexpr DWORD directoryNotSupported = 336; // ERROR_DIRECTORY_NOT_SUPPORTED

const char* japaneseText(DWORD error)
{
    // Codes that mean the same to the user share one wording; null sends SystemErrorText on to the
    // system's message.
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "ディスクの空き領域が足りません";
    case diskQuotaExceeded: return "ディスクの使用量の上限を超えました";
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD: return "アクセスが許可されていません";
    case ERROR_WRITE_PROTECT: return "読み取り専用のファイルシステムです";
    case ERROR_FILENAME_EXCED_RANGE: return "名前が長すぎます";
    case directoryNotSupported: return "フォルダです";
    case ERROR_IO_DEVICE:
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT: return "入出力エラーが発生しました";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return "他のプログラムが使用中です";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "ファイルまたはフォルダがありません";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return "同じ名前のものがすでにあります";
    case ERROR_TOO_MANY_OPEN_FILES: return "開いているファイルが多すぎます";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return "メモリが足りません";
    case ERROR_FILE_TOO_LARGE: return "ファイルが大きすぎます";
    case ERROR_NETNAME_DELETED:
    case ERROR_DEV_NOT_EXIST: return "ファイルシステムとの接続が切れました";
    default: return nullptr;
    }
}

// In the system's language, which need not be Japanese.
QString systemText(DWORD error)
{
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system stores the address of its own block in buffer, hence the
    // cast. IGNORE_INSERTS is needed because no arguments are passed for the marks in a message.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // Trimming drops the line break that system messages end with. When no message is found,
    // buffer stays null, which LocalFree accepts.
    QString text = length ? QString::fromWCharArray(buffer, int(length)).trimmed() : QString();
    LocalFree(buffer);
    return text;
}

} // namespace

QString SystemErrorText(int error)
{
    // Codes are unsigned in Win32: an int of -1 would be shown as 4294967295.
    const DWORD code = DWORD(error);
    if (const char* text = japaneseText(code))
        return QString::fromUtf8(text);
    const QString text = systemText(code);
    return text.isEmpty() ? QStringLiteral("エラー番号 %1").arg(code)
                          : QStringLiteral("%1（エラー番号 %2）").arg(text).arg(code);
}

int LastSystemError()
{
    return int(GetLastError());
}
