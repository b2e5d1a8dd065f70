#pragma once

// Shared by the widget suites: answer the next modal widget once it is up.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>

// Calls act with the next active modal widget other than notThis, as soon as it is shown.
// Deleting the returned watcher stops the wait.
inline QPointer<QTimer> whenModal(std::function<void(QWidget*)> act, QWidget* notThis = nullptr)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QPointer<QWidget> previous = notThis;
    QObject::connect(timer, &QTimer::timeout, [timer, act, previous] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == previous || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
    return timer;
}

// What a message box showed, kept for the test to compare after the box is gone.
struct SeenBox {
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
};

// Answers the next message box with the given button and records what it showed.
inline void answerBox(
    SeenBox* seen, QMessageBox::StandardButton button = QMessageBox::Ok, QWidget* notThis = nullptr)
{
    whenModal(
        [seen, button](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box)
                return;
            if (seen)
                *seen = { box->text(), box->windowTitle(), box->icon(), int(box->standardButtons()) };
            box->button(button) ? box->button(button)->click() : box->done(button);
        },
        notThis);
}
