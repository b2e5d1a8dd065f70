#pragma once

#include "desktop/open_dialog.h"
#include "ui_earlier.h"
#include "widgets/form.h"

#include <QDialog>
#include <optional>

// The earlier save that narrows the search, and the HP and maximum HP the unit had in it.
struct EarlierChoice {
    QString fileName;
    int hp = 0;
    int maxHp = 0;
};

// Names the earlier save and the unit's HP there. 設定 checks the file and ends with 1, the choice
// in Choice(); 解除 ends with 1 and no choice; キャンセル, Escape and the frame end with 2.
class TfrmEarlier : public TForm<QDialog>, public Ui::TfrmEarlier {
    Q_OBJECT

public:
    // `save` is the save the search rewrites; `hp` and `maxHp` the main window's entries, the
    // start of a new choice.
    TfrmEarlier(QWidget* owner, const std::optional<EarlierChoice>& current, const QString& save,
        const QString& hp, const QString& maxHp);

    const std::optional<EarlierChoice>& Choice() const { return choice_; }

    void Button1Click();
    void Button3Click();
    void Button4Click();
    void MaskEdit1Exit(TMaskEdit* sender);

    void reject() override { done(2); }

private:
    QString save_;
    std::optional<EarlierChoice> choice_;
    TOpenDialog OpenDialog1;
};
