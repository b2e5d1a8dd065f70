#include "desktop/standard_icons.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>

namespace {

class KeptIconsStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        // An option can ask for another state or size: those go to the style each time.
        if (option)
            return QProxyStyle::standardIcon(icon, option, widget);
        auto kept = icons_.find(icon);
        if (kept == icons_.end())
            kept = icons_.insert(icon, QProxyStyle::standardIcon(icon, nullptr, widget));
        return *kept;
    }

private:
    mutable QHash<int, QIcon> icons_;
};

} // namespace

void KeepStandardIcons(QMessageBox& box)
{
    // One style for every box, living as long as the application.
    static QPointer<KeptIconsStyle> style;
    if (!style) {
        style = new KeptIconsStyle;
        style->setParent(qApp);
    }
    box.setStyle(style);
    // The buttons' icons come from the button box's style.
    if (auto* buttons = box.findChild<QDialogButtonBox*>())
        buttons->setStyle(style);
}
