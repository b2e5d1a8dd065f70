#pragma once

#include <QString>

class QWidget;

inline const QString PGothic = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString Gothic = QStringLiteral("ＭＳ ゴシック");

// Maps the two Windows font names onto the Japanese fonts Debian ships, or on Windows onto the
// Japanese fonts a system without the two names has.
void InstallFontSubstitutions();

enum FontStyle : unsigned { fsRegular = 0, fsBold = 1, fsItalic = 2 };

// Gives a widget the named face at a character height in pixels; children inherit it.
void SetFont(QWidget* widget, const QString& family, int pixelHeight, unsigned style = fsRegular);
