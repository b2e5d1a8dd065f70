/*
 * Converts between QString and the text forms Win32 uses; each code page conversion calls the
 * system twice, first for the size, then for the text.
 */
#include "save/win/win_text.h"

std::wstring ToWide(const QString& text)
{
    return text.toStdWString();
}

std::string ToCodePage932(const QString& text)
{
    const std::wstring wide = ToWide(text);
    // The system call treats a length of 0 as an error, so empty text is answered here.
    if (wide.empty())
        return {};
    const int size = WideCharToMultiByte(
        JapaneseCodePage, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(
        JapaneseCodePage, 0, wide.data(), int(wide.size()), out.data(), size, nullptr, nullptr);
    return out;
}

QString FromCodePage932(const char* text, int length)
{
    // A negative length means that the text ends at a zero byte; otherwise length counts bytes,
    // not characters.
    if (length < 0)
        length = int(std::char_traits<char>::length(text));
    if (length == 0)
        return {};
    const int size = MultiByteToWideChar(JapaneseCodePage, 0, text, length, nullptr, 0);
    std::wstring wide(size_t(size), L'\0');
    MultiByteToWideChar(JapaneseCodePage, 0, text, length, wide.data(), size);
    return QString::fromStdWString(wide);
}
