#include "platform/help_viewer.h"

#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

namespace {

class HelpViewer : public QWidget {
public:
    explicit HelpViewer(QWidget* owner)
        : QWidget(owner, Qt::Window)
        , browser_(new QTextBrowser(this))
    {
        setObjectName(QStringLiteral("HelpViewer"));
        setAttribute(Qt::WA_DeleteOnClose);
        resize(560, 480);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser_);
        browser_->setOpenExternalLinks(false);
    }

    bool open(const QString& file, int context)
    {
        QFile document(file);
        if (!document.open(QIODevice::ReadOnly))
            return false;
        browser_->setHtml(QString::fromUtf8(document.readAll()));
        setWindowTitle(
            browser_->documentTitle().isEmpty() ? QStringLiteral("ヘルプ") : browser_->documentTitle());
        anchor_ = QStringLiteral("context-%1").arg(context);
        return true;
    }

    // Scrolling needs the laid-out document, so it happens once the window is shown.
    void scrollToContext() { browser_->scrollToAnchor(anchor_); }

private:
    QTextBrowser* browser_;
    QString anchor_;
};

QPointer<HelpViewer> viewer;

} // namespace

bool ShowHelp(const QString& helpFile, int context, QWidget* owner)
{
    if (!viewer)
        viewer = new HelpViewer(owner);
    if (!viewer->open(helpFile, context)) {
        delete viewer;
        return false;
    }
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    viewer->scrollToContext();
    return true;
}
