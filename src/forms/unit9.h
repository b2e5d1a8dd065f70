#pragma once

#include "desktop/screen.h"
#include "ui_unit9.h"
#include "widgets/form.h"

#include <QDialog>

// The unit edit dialog: one candidate's seven numbers, ended with 1 (変更), 5 (スキップ) or 2
// (書き換え中止 or closing the window).
class TForm9 : public TForm<QDialog>, public Ui::TForm9 {
    Q_OBJECT

public:
    explicit TForm9(QWidget* owner);

    // MaskEdit1 to MaskEdit7: HP, max HP, BEAM, IMPACT, EXPLODE, S.C.D, MOVE.
    QList<TMaskEdit*> Fields() const
    {
        return { MaskEdit1, MaskEdit2, MaskEdit3, MaskEdit4, MaskEdit5, MaskEdit6, MaskEdit7 };
    }
    ~TForm9() override;

    void MaskEdit1Exit(TMaskEdit* sender);
    // Shared by MaskEdit2, MaskEdit4, MaskEdit5 and MaskEdit6.
    void MaskEdit2Exit(TMaskEdit* sender);
    void MaskEdit3Exit(TMaskEdit* sender);
    void MaskEdit7Exit(TMaskEdit* sender);

    // Every way of ending passes here, so the placement is stored whatever the result.
    void done(int result) override;
    // Closing by the frame means the same as 書き換え中止.
    void reject() override;

protected:
    void FormShow(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void restoreCursor();

    // The application-wide cursor while the dialog is up is the normal one.
    bool cursorSaved_ = false;
    TCursor savedCursor_ = crDefault;
};

extern TForm9* Form9;
