#include "app/translation.h"

#include <QCoreApplication>
#include <QTranslator>

bool InstallPlatformTranslation()
{
    static QTranslator translator;
    if (!translator.isEmpty())
        return true;
    // Built in from Debian's qt6-translations-l10n, so no installed Qt data is needed at run time.
    if (!translator.load(QStringLiteral(":/translations/qtbase_ja.qm")))
        return false;
    return QCoreApplication::installTranslator(&translator);
}
