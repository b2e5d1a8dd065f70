#pragma once

#include "forms/backup_restore.h"
#include "ui_restore.h"
#include "widgets/form.h"

#include <QDialog>
#include <optional>
#include <vector>

// The backups of one save, newest first; Return (戻す) restores the selected one, Escape closes.
// The dialog ends with 1 once a restore has run, its message in Outcome(), else with 2.
class TfrmRestore : public TForm<QDialog>, public Ui::TfrmRestore {
    Q_OBJECT

public:
    TfrmRestore(QWidget* owner, const QString& fileName);

    // The rows of ListView1, in order.
    const std::vector<SaveBackup>& Backups() const { return backups_; }
    const std::optional<QString>& Outcome() const { return outcome_; }

    void Button1Click();

    void done(int result) override;
    void reject() override { done(2); }

private:
    void FormCreate();
    void FormClose();
    void fillList();

    QString fileName_;
    SaveAtOpen atOpen_;
    std::vector<SaveBackup> backups_;
    std::optional<QString> outcome_;
};

extern TfrmRestore* frmRestore;
