#include "forms/unit6.h"

#include "app/handler_guard.h"
#include "desktop/caption_hints.h"
#include "desktop/fonts.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

TfrmProgress1* frmProgress1 = nullptr;

TfrmProgress1::TfrmProgress1(QWidget* owner)
    : TForm(owner)
{
    setupUi(this);
    // A small caption bar without any buttons; with an owner it stays a window of its own.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    RequestBareCaption(*this);
    setFixedSize(251, 118);
    // Position stays poScreenCenter: each run makes a new window, so every run's window opens centred.
    SetFont(this, PGothic, 12);
    SetFont(Panel1, PGothic, 19);
    btnCancel1->setFocus();
    Guarded([this] { FormCreate(); });
}

TfrmProgress1::~TfrmProgress1()
{
    Guarded([this] { FormDestroy(); });
}

void TfrmProgress1::FormCreate()
{
    SavedCursor = Screen->Cursor();
    Screen->SetCursor(crHourGlass);
}

void TfrmProgress1::FormDestroy()
{
    Screen->SetCursor(SavedCursor);
}

void TfrmProgress1::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // A minimise (of this window or of its owner, which takes it along) never leaves the run
    // without a visible 中止: the window comes straight back.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isVisible() && (windowState() & Qt::WindowMinimized))
                    ComeBack(comeBackTries);
            },
            Qt::QueuedConnection);
}

void TfrmProgress1::ComeBack(int triesLeft)
{
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    activateWindow();
    // A restore that comes while the window system is still minimising can be lost (Wine on a
    // busy machine): the window counts as restored but is not on the screen. Showing it anew
    // maps it again.
    if (triesLeft > 0)
        QTimer::singleShot(comeBackWait, this, [this, triesLeft] {
            if (!isVisible() || !windowHandle() || windowHandle()->isExposed())
                return;
            QWidget* focus = focusWidget();
            hide();
            show();
            // Hiding took the focus away from 中止.
            if (focus)
                focus->setFocus();
            ComeBack(triesLeft - 1);
        });
}

void TfrmProgress1::closeEvent(QCloseEvent* event)
{
    // The window system's close (a window manager's menu, Alt+F4) is refused; code may close it.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmProgress1::keyPressEvent(QKeyEvent* event)
{
    // Escape would reject a dialog; here neither it nor Return does anything by itself.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
