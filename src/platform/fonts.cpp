#include "platform/fonts.h"

#include <QFont>
#include <QWidget>

void InstallFontSubstitutions()
{
#ifdef Q_OS_WIN
    // Japanese Windows has both names; other Windows have them only under their ASCII names, if at all.
    QFont::insertSubstitutions(PGothic, { "MS PGothic", "Meiryo UI", "Yu Gothic UI", "MS UI Gothic" });
    QFont::insertSubstitutions(Gothic, { "MS Gothic", "Meiryo", "Yu Gothic", "MS UI Gothic" });
#else
    QFont::insertSubstitutions(PGothic, { "IPAPGothic", "Noto Sans CJK JP", "IPAGothic", "VL PGothic" });
    QFont::insertSubstitutions(Gothic, { "IPAGothic", "Noto Sans Mono CJK JP", "VL Gothic" });
#endif
}

void SetFont(QWidget* widget, const QString& family, int pixelHeight, unsigned style)
{
    QFont font(family);
    font.setPixelSize(pixelHeight);
    font.setBold(style & fsBold);
    font.setItalic(style & fsItalic);
    widget->setFont(font);
}
