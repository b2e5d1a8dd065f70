/*
 * Filters the events of the whole application, so that a long task can run the event loop while
 * user input is held back. The filter sits on the application object from construction to
 * destruction. Poll clears requested_, lets the queued events pass through eventFilter, which may
 * set it, and returns it; a request that arrives between two polls is therefore lost.
 */
#include "app/input_hold.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

InputHold::InputHold(QWidget* watched)
    : watched_(watched)
{
    QCoreApplication::instance()->installEventFilter(this);
}

InputHold::~InputHold()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool InputHold::Poll()
{
    requested_ = false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return requested_;
}

namespace {

bool isUserInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    // A close() called by the program is not spontaneous and still goes through.
    case QEvent::Close: return event->spontaneous();
    default: return false;
    }
}

} // namespace

bool InputHold::eventFilter(QObject* receiver, QEvent* event)
{
    if (!holding_ || !isUserInput(event))
        return false;
    // Window-system input reaches a window object first and its widget next: judge it at the
    // widget. Shortcuts are sent to their actions, which are no widgets.
    if (!receiver->isWidgetType() && event->type() != QEvent::Shortcut)
        return false;
    // A close left accepted would still close the window after the filter took it.
    if (event->type() == QEvent::Close)
        event->ignore();
    // Once the watched widget is destroyed, the QPointer is null and matches no receiver: input
    // stays held, but nothing can request a cancel.
    if (receiver == watched_) {
        if (event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            requested_ = true;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // The or keeps a request already made when another key follows in the same poll.
            requested_ = requested_ || key == Qt::Key_Return || key == Qt::Key_Enter;
        }
    }
    // The watched widget does not get the event either, so its own click handling does not run.
    return true;
}
