#include "platform/help_viewer.h"

#include <QAction>
#include <QFile>
#include <QMainWindow>
#include <QPointer>
#include <QTextBrowser>

namespace {

// A main window of its own, so that a screen reader meets it as a window (a frame).
class HelpViewer : public QMainWindow {
public:
    explicit HelpViewer(QWidget* owner)
        : QMainWindow(owner)
        , browser_(new QTextBrowser(this))
    {
        setObjectName(QStringLiteral("HelpViewer"));
        setAttribute(Qt::WA_DeleteOnClose);
        resize(560, 480);
        setCentralWidget(browser_);
        browser_->setOpenExternalLinks(false);
        // Closed from the keyboard as other viewers are, not by Alt+F4 alone.
        auto* closeAction = new QAction(this);
        closeAction->setShortcuts({ QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W) });
        connect(closeAction, &QAction::triggered, this, &QWidget::close);
        addAction(closeAction);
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
