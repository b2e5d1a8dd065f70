#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWindow;

// A double click never acts twice: when a click closes its window, a press that follows within
// the double-click interval at the same place (the second half of a double click) is not taken
// by whatever window has come up there (the next candidate's dialog, a message box, the main
// window behind it). Lives as long as the application object.
class ClickGuard : public QObject {
public:
    ClickGuard();
    ~ClickGuard() override;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    // The last left-button release: when, where on the screen, and the window it was in.
    quint64 releasedAt_ = 0;
    QPoint releasedWhere_;
    QPointer<QWindow> releasedIn_;
    bool released_ = false;
    // A press was dropped: its release goes too.
    bool dropping_ = false;
};
