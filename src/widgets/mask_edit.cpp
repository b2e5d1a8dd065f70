#include "widgets/mask_edit.h"

#include "app/application.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QValidator>
#include <optional>

namespace {

constexpr int positions = 3;

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// What a Japanese input method in full-width mode gives: full-width digits and the ideographic
// space stand for their ASCII twins.
QString folded(QString text)
{
    for (QChar& c : text) {
        if (c >= QChar(0xFF10) && c <= QChar(0xFF19))
            c = QChar(u'0' + (c.unicode() - 0xFF10));
        else if (c == QChar(0x3000))
            c = u' ';
    }
    return text;
}

bool digitsAndBlanks(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return isAsciiDigit(c) || c == u' '; });
}

// A key's text that may enter once folded: ASCII digits and the blank of an empty position.
bool typeable(const QString& text)
{
    return std::all_of(
        text.begin(), text.end(), [](QChar c) { return isAsciiDigit(c) || c == u' ' || !c.isPrint(); });
}

// Qt inserts a key's text unless Ctrl is held (Ctrl+A, Ctrl+Z and the like are commands).
bool insertsText(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
    return held != Qt::ControlModifier && held != (Qt::ControlModifier | Qt::ShiftModifier);
}

// A pasted or dropped text as it enters: folded, without the line break a copied line ends in.
// Empty when it holds anything but digits and blanks: the mask would drop a sign or a letter
// without a word ("-5" would become "5").
std::optional<QString> pasteText(const QString& text)
{
    QString entering = folded(text);
    while (entering.endsWith(u'\n') || entering.endsWith(u'\r'))
        entering.chop(1);
    if (!digitsAndBlanks(entering))
        return std::nullopt;
    return entering;
}

// Qt's mask takes any Unicode digit ("１", "٣", "½"); every change that would put one in the
// field, however it comes (drop, middle click, input method), is undone.
class AsciiDigits : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        const bool ascii
            = std::all_of(input.begin(), input.end(), [](QChar c) { return isAsciiDigit(c) || c == u' '; });
        return ascii ? Acceptable : Invalid;
    }
};

QString maskFor(qsizetype length)
{
    // Every position optional for Qt: a required one makes Qt move a blank into the next
    // position when a text is set (" 50" would become "  5"). The first position's requirement
    // is tested on leaving the field (satisfiesMask).
    return QString(std::max<qsizetype>(length, positions), u'0') + QStringLiteral("; ");
}

// A dropped text enters as a pasted one; a dropped file is left to the window.
bool takesDrop(const QMimeData* data)
{
    if (data->hasUrls())
        return false;
    const std::optional<QString> text = pasteText(data->text());
    return text && !text->isEmpty();
}

} // namespace

TMaskEdit::TMaskEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setInputMask(maskFor(positions_));
    setValidator(new AsciiDigits(this));
    setText(QString());
    connect(this, &QLineEdit::textEdited, this, [this] { edited_ = true; });
    // A number field takes keys as they are: no input method, so no composing text.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setInputMethodHints(Qt::ImhDigitsOnly);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (current_ && !hasFocus())
            leaveFor(now);
    });
}

void TMaskEdit::SetText(const QString& text)
{
    setShownText(text);
    edited_ = false;
    // Set while the field is current, the program's text is the one Escape goes back to.
    if (current_) {
        enterText_ = Text();
        enterEdited_ = false;
    }
}

void TMaskEdit::setShownText(const QString& text)
{
    const qsizetype wanted = std::max<qsizetype>(text.size(), positions);
    if (wanted != positions_) {
        positions_ = wanted;
        setInputMask(maskFor(wanted));
    }
    setText(text);
}

void TMaskEdit::Paste()
{
    pasteFrom(QClipboard::Clipboard);
}

void TMaskEdit::pasteFrom(QClipboard::Mode mode)
{
    const std::optional<QString> text = pasteText(QGuiApplication::clipboard()->text(mode));
    if (!text) {
        QApplication::beep();
        return;
    }
    if (!text->isEmpty() && !isReadOnly())
        insert(*text);
}

QString TMaskEdit::refusalMessage()
{
    return QStringLiteral("入力値が正しくありません。Esc キーで変更を取り消せます");
}

bool TMaskEdit::satisfiesMask() const
{
    const QString shown = displayText();
    return !shown.isEmpty() && isAsciiDigit(shown.front());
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

void TMaskEdit::leaveFor(QWidget* next)
{
    // Only a move to another control of this window is an exit; a box, a menu (the keyboard
    // menu bar included) or another window is not, and the field stays current.
    if (!current_ || !next || next == this || next->window() != window() || qobject_cast<QMenuBar*>(next))
        return;
    if (isModified() && !satisfiesMask()) {
        setFocus(Qt::OtherFocusReason);
        refuse();
        return;
    }
    current_ = false;
    emit Exit(this);
}

void TMaskEdit::focusInEvent(QFocusEvent* event)
{
    if (!current_) {
        current_ = true;
        enterText_ = Text();
        enterEdited_ = edited_;
    }
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason: selectAll(); break;
    case Qt::MouseFocusReason: selectingByClick_ = true; break;
    default: break;
    }
}

void TMaskEdit::focusOutEvent(QFocusEvent* event)
{
    selectingByClick_ = false;
    QLineEdit::focusOutEvent(event);
    leaveFor(QApplication::focusWidget());
}

void TMaskEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    // A click that brings the focus selects the text, as Tab does, so typing replaces it.
    if (selectingByClick_ && event->button() == Qt::LeftButton)
        selectAll();
    else
        selectingByClick_ = false;
}

void TMaskEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (selectingByClick_)
        return;
    QLineEdit::mouseMoveEvent(event);
}

void TMaskEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The middle button pastes the selection as Ctrl+V pastes the clipboard.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        if (rect().contains(event->position().toPoint())) {
            setCursorPosition(cursorPositionAt(event->position().toPoint()));
            pasteFrom(QClipboard::Selection);
        }
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        selectingByClick_ = false;
}

void TMaskEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Qt names its paste entry only by its text, which ends in the key that pastes.
    const QString pasteKey = u'\t' + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste") || action->text().endsWith(pasteKey)) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &TMaskEdit::Paste);
        }
    }
    menu->popup(event->globalPos());
}

void TMaskEdit::dragEnterEvent(QDragEnterEvent* event)
{
    if (takesDrop(event->mimeData()))
        QLineEdit::dragEnterEvent(event);
    else
        event->ignore();
}

void TMaskEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (takesDrop(event->mimeData()))
        QLineEdit::dragMoveEvent(event);
    else
        event->ignore();
}

void TMaskEdit::dropEvent(QDropEvent* event)
{
    if (!takesDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    QMimeData entering;
    entering.setText(*pasteText(event->mimeData()->text()));
    QDropEvent drop(
        event->position(), event->possibleActions(), &entering, event->buttons(), event->modifiers());
    drop.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&drop);
    event->setDropAction(drop.dropAction());
    event->setAccepted(drop.isAccepted());
}

void TMaskEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Composing text never shows in the field; only a committed run of digits enters.
    QInputMethodEvent committed;
    const QString text = folded(event->commitString());
    if (typeable(text))
        committed.setCommitString(text, event->replacementStart(), event->replacementLength());
    else
        QApplication::beep();
    QLineEdit::inputMethodEvent(&committed);
    event->accept();
}

QVariant TMaskEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImEnabled)
        return false;
    return QLineEdit::inputMethodQuery(query);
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
            setShownText(enterText_);
            edited_ = enterEdited_;
            event->accept();
            return;
        }
        event->ignore();
        return;
    default:
        if (event->matches(QKeySequence::Paste)) {
            Paste();
            event->accept();
            return;
        }
        if (insertsText(event) && !event->text().isEmpty()) {
            const QString text = folded(event->text());
            // A refused key beeps and leaves text and selection as they were.
            if (!typeable(text)) {
                QApplication::beep();
                event->accept();
                return;
            }
            if (text != event->text()) {
                QKeyEvent ascii(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                    event->nativeVirtualKey(), event->nativeModifiers(), text, event->isAutoRepeat(),
                    event->count());
                QLineEdit::keyPressEvent(&ascii);
                event->setAccepted(ascii.isAccepted());
                return;
            }
        }
        QLineEdit::keyPressEvent(event);
    }
}
