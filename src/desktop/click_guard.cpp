#include "desktop/click_guard.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

ClickGuard::ClickGuard()
{
    QCoreApplication::instance()->installEventFilter(this);
}

ClickGuard::~ClickGuard()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool ClickGuard::eventFilter(QObject* receiver, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick
        && type != QEvent::MouseButtonRelease)
        return false;
    // Window-system input reaches a window object first and its widgets next: judged at the
    // window, a dropped press reaches no widget at all.
    auto* window = qobject_cast<QWindow*>(receiver);
    if (!window || !event->spontaneous())
        return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QPoint where = mouse->globalPosition().toPoint();
    if (type == QEvent::MouseButtonDblClick)
        return dropping_; // the press it follows was dropped
    if (type == QEvent::MouseButtonRelease) {
        if (dropping_) {
            dropping_ = false;
            return true;
        }
        released_ = true;
        releasedAt_ = mouse->timestamp();
        releasedWhere_ = where;
        releasedIn_ = window;
        return false;
    }
    // The click before closed its window (or took it away), and this press is its double's.
    const bool closedBehind
        = released_ && (!releasedIn_ || (releasedIn_ != window && !releasedIn_->isVisible()));
    const bool soon = mouse->timestamp() - releasedAt_ <= quint64(QApplication::doubleClickInterval());
    const bool here = (where - releasedWhere_).manhattanLength() <= QApplication::startDragDistance();
    released_ = false;
    if (closedBehind && soon && here) {
        dropping_ = true;
        return true;
    }
    return false;
}
