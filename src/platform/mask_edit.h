#pragma once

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
    void SetText(const QString& text);
    bool Modified() const { return isModified(); }

    // The report shown when a changed field with an empty first position is left.
    static QString refusalMessage();

signals:
    // The focus moved from this field to another control of the same window.
    void Exit(TMaskEdit* sender);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool satisfiesMask() const;
    void refuse();
    bool windowHasDefaultButton() const;

    QString enterText_;
    qsizetype positions_ = 3;
};
