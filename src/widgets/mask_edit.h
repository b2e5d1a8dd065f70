#pragma once

#include <QClipboard>
#include <QLineEdit>

// The number field of every window: edit mask "099;1; " (three digit positions, the first
// required), an empty position shown and handed out as a blank.
class TMaskEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TMaskEdit(QWidget* parent = nullptr);

    // All positions, blanks included.
    QString Text() const { return displayText(); }
    // A number stands left-aligned; a longer value gets as many positions as it has digits.
    // Every character keeps its position: "1 0" stays "1 0".
    void SetText(const QString& text);
    bool Modified() const { return isModified(); }
    // The user changed the text since the program last set it.
    bool Edited() const { return edited_; }

    // Pastes the clipboard's digits, full-width ones as their ASCII twins; a clipboard holding
    // anything but digits and blanks (a sign, a letter, a digit of another script) beeps and
    // changes nothing.
    void Paste();

    // The report shown when a changed field with an empty first position is left.
    static QString refusalMessage();

signals:
    // The focus moved from this field to another control of the same window.
    void Exit(TMaskEdit* sender);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    void pasteFrom(QClipboard::Mode mode);
    bool satisfiesMask() const;
    void refuse();
    bool windowHasDefaultButton() const;
    void leaveFor(QWidget* next);
    void setShownText(const QString& text);

    // The field is its window's current control: the focus came to it from another control of
    // the window and has not gone on to one since. Boxes, menus and other windows in between
    // leave it current.
    bool current_ = false;
    QString enterText_;
    bool enterEdited_ = false;
    bool edited_ = false;
    // A click gave the focus: the text stays selected until the button is released.
    bool selectingByClick_ = false;
    qsizetype positions_ = 3;
};
