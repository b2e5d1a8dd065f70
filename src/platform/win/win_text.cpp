#include "platform/win/win_text.h"

std::wstring ToWide(const QString& text)
{
    return text.toStdWString();
}

std::string ToCodePage932(const QString& text)
{
    const std::wstring wide = ToWide(text);
    // The Win32 conversion treats a length of 0 as an error.
    if (wide.empty())
        return {};
    const int size = WideCharToMultiByte(
        JapaneseCodePage, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    // With no flags set, a character that the code page lacks is replaced without an error.
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(
        JapaneseCodePage, 0, wide.data(), int(wide.size()), out.data(), size, nullptr, nullptr);
    return out;
}

QString FromCodePage932(const char* text, int length)
{
    // Counted here because passing -1 on would convert the terminator too.
    if (length < 0)
        length = int(std::char_traits<char>::length(text));
    if (length == 0)
        return {};
    const int size = MultiByteToWideChar(JapaneseCodePage, 0, text, length, nullptr, 0);
    std::wstring wide(size_t(size), L'\0');
    MultiByteToWideChar(JapaneseCodePage, 0, text, length, wide.data(), size);
    return QString::fromStdWString(wide);
}

QString SystemErrorText(DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString text = length ? QString::fromWCharArray(buffer, int(length)).trimmed() : QString();
    LocalFree(buffer);
    return text.isEmpty() ? QStringLiteral("エラー %1").arg(error) : text;
}
