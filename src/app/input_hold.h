#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Stands in for the message-queue peek of a long task on the interface thread: while it holds,
// windows are still painted but get no user input, and only a left-button press on the watched
// widget or a Return key press addressed to it is taken, as a cancel request.
class InputHold : public QObject {
public:
    explicit InputHold(QWidget* watched);
    ~InputHold() override;

    // Off while a modal dialog of the task runs its own loop.
    void SetHolding(bool holding) { holding_ = holding; }
    // Handles what is queued and answers whether a cancel request was among it.
    bool Poll();

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    QPointer<QWidget> watched_;
    bool holding_ = true;
    bool requested_ = false;
};
