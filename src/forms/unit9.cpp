#include "forms/unit9.h"

#include "app/handler_guard.h"
#include "desktop/fonts.h"
#include "desktop/placement_store.h"
#include "forms/number_check.h"
#include "widgets/group_box.h"

#include <QKeyEvent>

TForm9* Form9 = nullptr;

TForm9::TForm9(QWidget* owner)
    : TForm(owner)
{
    setupUi(this);
    setWindowFlags(
        windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // 358 x 263 is the outer size, frame included, as for every form.
    SetWidth(358);
    SetHeight(263);
    SetFont(this, PGothic, 12);
    for (QWidget* w : { static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2),
             static_cast<QWidget*>(Button3), static_cast<QWidget*>(GroupBox1) })
        SetFont(w, PGothic, 15, fsBold);
    SetFont(Label2, PGothic, 21, fsBold);
    DrawCaptionOnFrame(GroupBox1);

    connect(Button1, &QPushButton::clicked, this, guard([this] { done(1); }));
    connect(Button3, &QPushButton::clicked, this, guard([this] { done(5); }));
    connect(Button2, &QPushButton::clicked, this, guard([this] { done(2); }));

    const auto bind = [this](TMaskEdit* field, void (TForm9::*handler)(TMaskEdit*)) {
        connect(field, &TMaskEdit::Exit, this,
            guard([this, handler](TMaskEdit* sender) { (this->*handler)(sender); }));
    };
    bind(MaskEdit1, &TForm9::MaskEdit1Exit);
    for (TMaskEdit* field : { MaskEdit2, MaskEdit4, MaskEdit5, MaskEdit6 })
        bind(field, &TForm9::MaskEdit2Exit);
    bind(MaskEdit3, &TForm9::MaskEdit3Exit);
    bind(MaskEdit7, &TForm9::MaskEdit7Exit);
    for (TMaskEdit* field : { MaskEdit1, MaskEdit2, MaskEdit4, MaskEdit5, MaskEdit6 })
        DescribeNumberField(field, 999);
    DescribeNumberField(MaskEdit3, 99);
    DescribeNumberField(MaskEdit7, 16);
    // A screen reader lists the buttons in the order of the window's children: make it the
    // keyboard order (変更, スキップ, 書き換え中止). They do not overlap, so nothing shows of it.
    Button3->stackUnder(Button2);

    // First in the keyboard order, so Return right after opening means 変更.
    Button1->setFocus();
    Guarded([this] { FormCreate(); });
}

TForm9::~TForm9()
{
    restoreCursor();
}

void TForm9::MaskEdit1Exit(TMaskEdit* sender)
{
    CheckNumberField(sender, 999);
}

void TForm9::MaskEdit2Exit(TMaskEdit* sender)
{
    CheckNumberField(sender, 999);
}

void TForm9::MaskEdit3Exit(TMaskEdit* sender)
{
    CheckNumberField(sender, 99);
}

void TForm9::MaskEdit7Exit(TMaskEdit* sender)
{
    CheckNumberField(sender, 16);
}

void TForm9::FormCreate()
{
    PlacementStore::Restore(*this, keyUnit9);
}

void TForm9::FormClose()
{
    // A placement that cannot be stored is reported; the dialog still ends with its result.
    Guarded([this] { PlacementStore::Store(*this, keyUnit9); });
}

void TForm9::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TForm9::reject()
{
    done(2);
}

void TForm9::FormShow(QShowEvent* event)
{
    if (!event->spontaneous() && !cursorSaved_) {
        // The progress window's hourglass gives way to each control's own cursor, as over any
        // modal dialog, and comes back when the dialog ends.
        savedCursor_ = Screen->Cursor();
        cursorSaved_ = true;
        Screen->SetCursor(crDefault);
    }
}

void TForm9::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous())
        restoreCursor();
    QDialog::hideEvent(event);
}

void TForm9::restoreCursor()
{
    if (!cursorSaved_)
        return;
    cursorSaved_ = false;
    Screen->SetCursor(savedCursor_);
}

void TForm9::keyPressEvent(QKeyEvent* event)
{
    // Escape presses スキップ, the cancel button, instead of rejecting. A changed field has
    // already taken its first Escape to restore its text.
    if (event->matches(QKeySequence::Cancel)) {
        if (Button3->isVisible() && Button3->isEnabled())
            Button3->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
