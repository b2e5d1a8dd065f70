#include "platform/fonts.h"

#include <QFont>
#include <QWidget>

void InstallFontSubstitutions()
{
    QFont::insertSubstitutions(PGothic, { "IPAPGothic", "Noto Sans CJK JP", "IPAGothic", "VL PGothic" });
    QFont::insertSubstitutions(Gothic, { "IPAGothic", "Noto Sans Mono CJK JP", "VL Gothic" });
}

void SetFont(QWidget* widget, const QString& family, int pixelHeight, unsigned style)
{
    QFont font(family);
    font.setPixelSize(pixelHeight);
    font.setBold(style & fsBold);
    font.setItalic(style & fsItalic);
    widget->setFont(font);
}
