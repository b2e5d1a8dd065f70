/*
 * Limits a line edit to digits through a Qt input mask and tests the entry when it is left.
 * Gaining the focus records the shown text, and Escape puts that record back into a changed field.
 * Losing the focus to another control of the window either takes it back with an error or emits
 * Exit. Text the user has not changed is never refused, even when it is blank.
 */
#include "platform/mask_edit.h"

#include "platform/application.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>

static constexpr int positions = 3;

// Up to three digits give "900; " and a five-digit value gives "90000; "; the blank after the
// semicolon is what empty positions show.
static QString maskFor(qsizetype length)
{
    // Qt spells a required digit 9 and an optional one 0.
    return QStringLiteral("9") + QString(std::max<qsizetype>(length, positions) - 1, u'0')
        + QStringLiteral("; ");
}

TMaskEdit::TMaskEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setInputMask(maskFor(positions_));
    setText(QString());
}

void TMaskEdit::SetText(const QString& text)
{
    const qsizetype wanted = std::max<qsizetype>(text.size(), positions);
    // The mask has to widen before the text goes in, or "12345" would lose its last two digits. A
    // later short value narrows it to three again.
    if (wanted != positions_) {
        positions_ = wanted;
        setInputMask(maskFor(wanted));
    }
    setText(text);
}

QString TMaskEdit::refusalMessage()
{
    return QStringLiteral("入力値が正しくありません。Esc キーで変更を取り消せます");
}

bool TMaskEdit::satisfiesMask() const
{
    const QString shown = displayText();
    return !shown.isEmpty() && shown.front().isDigit();
}

void TMaskEdit::refuse()
{
    QApplication::beep();
    if (Application)
        Application->ShowException(Exception(refusalMessage().toStdString()));
}

bool TMaskEdit::windowHasDefaultButton() const
{
    const auto buttons = window()->findChildren<QPushButton*>();
    return std::any_of(buttons.begin(), buttons.end(),
        [](const QPushButton* b) { return b->isDefault() && b->isVisible(); });
}

void TMaskEdit::focusInEvent(QFocusEvent* event)
{
    enterText_ = displayText();
    QLineEdit::focusInEvent(event);
}

void TMaskEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Only a move to another control of this window is an exit; a menu or another window is not.
    const QWidget* next = QApplication::focusWidget();
    if (!next || next == this || next->window() != window())
        return;
    if (isModified() && !satisfiesMask()) {
        // The focus returns before the report opens: that box is another window, so the focus-out
        // it causes ends at the test above.
        setFocus(Qt::OtherFocusReason);
        refuse();
        return;
    }
    emit Exit(this);
}

void TMaskEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A window with a default button takes Return itself, untested.
        if (windowHasDefaultButton()) {
            event->ignore();
            return;
        }
        if (isModified() && !satisfiesMask())
            refuse();
        event->accept();
        return;
    case Qt::Key_Escape:
        if (isModified()) {
            SetText(enterText_);
            event->accept();
            return;
        }
        event->ignore();
        return;
    default: QLineEdit::keyPressEvent(event);
    }
}
