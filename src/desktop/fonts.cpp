#include "desktop/fonts.h"

#include <QFont>
#include <QWidget>

namespace {

// The Japanese fonts Debian ships, which Wine also shows a Windows program that runs on Linux.
const QStringList linuxPGothic { "IPAPGothic", "Noto Sans CJK JP", "IPAGothic", "VL PGothic" };
const QStringList linuxGothic { "IPAGothic", "Noto Sans Mono CJK JP", "VL Gothic" };

} // namespace

void InstallFontSubstitutions()
{
#ifdef Q_OS_WIN
    // Japanese Windows has both names; other Windows have them only under their ASCII names, if at
    // all; Wine without Windows' fonts has none of them.
    QFont::insertSubstitutions(
        PGothic, QStringList { "MS PGothic", "Meiryo UI", "Yu Gothic UI", "MS UI Gothic" } + linuxPGothic);
    QFont::insertSubstitutions(
        Gothic, QStringList { "MS Gothic", "Meiryo", "Yu Gothic", "MS UI Gothic" } + linuxGothic);
#else
    QFont::insertSubstitutions(PGothic, linuxPGothic);
    QFont::insertSubstitutions(Gothic, linuxGothic);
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
