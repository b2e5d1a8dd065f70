#include "desktop/help_viewer.h"

#include "save/whole_file.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace {

// Far above any help document or picture of ours.
constexpr std::int64_t helpLimit = 64 << 20;

// Shows the help document and what lies in its folder, nothing else: resources and links resolve
// against the document and are taken only from its folder; any other link is not followed.
class HelpBrowser : public QTextBrowser {
public:
    explicit HelpBrowser(QWidget* parent)
        : QTextBrowser(parent)
    {
        setOpenExternalLinks(false);
        setOpenLinks(false);
        connect(this, &QTextBrowser::anchorClicked, this, &HelpBrowser::follow);
    }

    // The help document; its folder is the one everything else must lie in.
    bool open(const QString& file)
    {
        folder_ = QFileInfo(file).absoluteDir().canonicalPath();
        return show(file);
    }

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        const QString file = inFolder(url_.resolved(name));
        // Not a null value: the document would look for it elsewhere (the working folder) itself.
        const std::optional<QByteArray> bytes = file.isEmpty() ? std::nullopt : readRegular(file);
        if (!bytes)
            return QByteArray();
        return type == QTextDocument::HtmlResource ? QVariant(QString::fromUtf8(*bytes)) : QVariant(*bytes);
    }

private:
    // Only a regular file, never waited for: a FIFO or a device in the folder is left out.
    static std::optional<QByteArray> readRegular(const QString& file)
    {
        QString why;
        return ReadWholeFileBytes(file, &why, helpLimit);
    }

    bool show(const QString& file)
    {
        const std::optional<QByteArray> bytes = readRegular(file);
        if (!bytes)
            return false;
        url_ = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
        this->document()->setBaseUrl(url_);
        setHtml(QString::fromUtf8(*bytes));
        return true;
    }

    // The local file that `url` names when it lies in the document's folder (links followed).
    QString inFolder(const QUrl& url) const
    {
        if (!url.isLocalFile() || folder_.isEmpty())
            return {};
        const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
        return file.startsWith(folder_ + u'/') ? file : QString();
    }

    void follow(const QUrl& link)
    {
        const QUrl target = url_.resolved(link);
        if (target.adjusted(QUrl::RemoveFragment) != url_) {
            const QString file = inFolder(target);
            if (file.isEmpty() || !QFileInfo(file).isFile() || !show(file))
                return;
        }
        if (target.hasFragment())
            scrollToAnchor(target.fragment());
    }

    QUrl url_;
    QString folder_;
};

// A main window of its own, so that a screen reader meets it as a window (a frame).
class HelpViewer : public QMainWindow {
public:
    explicit HelpViewer(QWidget* owner)
        : QMainWindow(owner)
        , browser_(new HelpBrowser(this))
    {
        setObjectName(QStringLiteral("HelpViewer"));
        setAttribute(Qt::WA_DeleteOnClose);
        resize(560, 480);
        setCentralWidget(browser_);
        // Closed from the keyboard as other viewers are, not by Alt+F4 alone.
        auto* closeAction = new QAction(this);
        closeAction->setShortcuts({ QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W) });
        connect(closeAction, &QAction::triggered, this, &QWidget::close);
        addAction(closeAction);
    }

    bool open(const QString& file, int context)
    {
        if (!browser_->open(file))
            return false;
        setWindowTitle(
            browser_->documentTitle().isEmpty() ? QStringLiteral("ヘルプ") : browser_->documentTitle());
        anchor_ = QStringLiteral("context-%1").arg(context);
        return true;
    }

    // Scrolling needs the laid-out document, so it happens once the window is shown.
    void scrollToContext() { browser_->scrollToAnchor(anchor_); }

private:
    HelpBrowser* browser_;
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
