#include "app/translation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace {

// Qt 6 names file types under a context of its own that Qt's Japanese texts do not hold yet;
// the same words stand under the open dialog's context, where Qt 5 kept them.
class PlatformTranslator : public QTranslator {
public:
    QString translate(
        const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        QString text = QTranslator::translate(context, sourceText, disambiguation, n);
        if (text.isEmpty() && qstrcmp(context, "QAbstractFileIconProvider") == 0) {
            text = QTranslator::translate("QFileDialog", sourceText, disambiguation, n);
            if (text.isEmpty())
                text = QTranslator::translate("QFileDialog", sourceText, nullptr, n);
        }
        return text;
    }
};

} // namespace

bool InstallPlatformTranslation()
{
    // Dates, sizes and the names of file types as a Japanese desktop shows them; the C library
    // and file names keep the system's locale.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    static PlatformTranslator translator;
    if (!translator.isEmpty())
        return true;
    // Built in from Debian's qt6-translations-l10n, so no installed Qt data is needed at run time.
    if (!translator.load(QStringLiteral(":/translations/qtbase_ja.qm")))
        return false;
    return QCoreApplication::installTranslator(&translator);
}
