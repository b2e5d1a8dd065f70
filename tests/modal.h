#pragma once

// Shared by the widget suites: answer modal widgets once they are up.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>

// Calls act with each modal widget other than notThis that comes up while it runs, once for
// each, as soon as it is shown.
class ModalWatcher : public QTimer {
public:
    explicit ModalWatcher(std::function<void(QWidget*)> act, QWidget* notThis = nullptr, int interval = 5,
        QObject* parent = nullptr)
        : QTimer(parent)
        , act_(std::move(act))
    {
        if (notThis)
            seen_ << notThis;
        setInterval(interval);
        connect(this, &QTimer::timeout, this, &ModalWatcher::look);
        start();
    }

    // Stops and goes away after the first.
    bool once = false;

private:
    void look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || seen_.contains(modal))
            return;
        seen_ << modal;
        // A copy: act may wait for events, which may delete a watcher that is done.
        const auto act = act_;
        if (once) {
            stop();
            deleteLater();
        }
        act(modal);
    }

    std::function<void(QWidget*)> act_;
    QList<QPointer<QWidget>> seen_;
};

// Calls act with the next active modal widget other than notThis, as soon as it is shown.
// Deleting the returned watcher stops the wait.
inline QPointer<QTimer> whenModal(std::function<void(QWidget*)> act, QWidget* notThis = nullptr)
{
    auto* watcher = new ModalWatcher(std::move(act), notThis, 5, qApp);
    watcher->once = true;
    return watcher;
}

// What a message box showed, kept for the test to compare after the box is gone.
struct SeenBox {
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    QString details; // the detailed text behind the box's details button
    QString detailsButton; // that button's label

    static SeenBox Of(const QMessageBox& box)
    {
        QString detailsButton;
        for (QAbstractButton* button : box.buttons())
            if (box.buttonRole(button) == QMessageBox::ActionRole)
                detailsButton = button->text();
        return { box.text(), box.windowTitle(), box.icon(), int(box.standardButtons()), box.detailedText(),
            detailsButton };
    }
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
                *seen = SeenBox::Of(*box);
            box->button(button) ? box->button(button)->click() : box->done(button);
        },
        notThis);
}

// Answers every message box that comes up while it lives with OK and keeps what each one showed.
struct BoxWatcher {
    QList<SeenBox> seen;
    ModalWatcher watcher { [this](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.append(SeenBox::Of(*box));
            box->button(QMessageBox::Ok)->click();
        }
    } };
};
