#include "save/shown_text.h"

#include <new>

namespace {

bool shownAsIs(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return false;
    default: return true;
    }
}

} // namespace

QString EscapeControls(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // By code point, a lone surrogate as itself: nothing is replaced or dropped.
        char32_t c = text[i].unicode();
        qsizetype units = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        if (shownAsIs(c)) {
            shown += QStringView(text).sliced(i, units);
        } else if (c == U'\n') {
            shown += QStringLiteral("\\n");
        } else if (c == U'\r') {
            shown += QStringLiteral("\\r");
        } else if (c == U'\t') {
            shown += QStringLiteral("\\t");
        } else {
            shown += c < 0x100 ? QStringLiteral("\\x%1").arg(uint(c), 2, 16, QChar(u'0'))
                               : QStringLiteral("\\u%1").arg(uint(c), 4, 16, QChar(u'0'));
        }
        i += units - 1;
    }
    return shown;
}

QString ExceptionText(const std::exception& error)
{
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return QStringLiteral("メモリが足りません");
    return QString::fromUtf8(error.what());
}
