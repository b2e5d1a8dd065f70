#pragma once

#include <QString>
#include <string>
#include <windows.h>

// Text crosses into Win32 only through these: the wide calls take UTF-16, the A calls the
// Japanese code page 932 whatever the process's ANSI code page is.
inline constexpr UINT JapaneseCodePage = 932;

std::wstring ToWide(const QString& text);
std::string ToCodePage932(const QString& text);
QString FromCodePage932(const char* text, int length = -1);
