#pragma once

#include "forms/backup_restore.h"
#include "save/backup_comparison.h"
#include "ui_restore.h"
#include "widgets/form.h"

#include <QDialog>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// The backups of one save, newest first; Return (戻す) restores the selected one, Escape closes.
// The dialog ends with 1 once a restore has run, its message in Outcome(), else with 2. The rows
// come from the folder's listing at once; whether each holds the save's very bytes fills in as the
// comparison in the background answers, and the list can be used meanwhile.
class TfrmRestore : public TForm<QDialog>, public Ui::TfrmRestore {
    Q_OBJECT

public:
    TfrmRestore(QWidget* owner, const QString& fileName);

    // The rows of ListView1, in order.
    const std::vector<SaveBackup>& Backups() const { return backups_; }
    const std::optional<QString>& Outcome() const { return outcome_; }
    // Whether every row's 内容 has its answer.
    bool Compared() const { return unanswered_ == 0; }

    void Button1Click();

    void done(int result) override;
    void reject() override { done(2); }

private:
    void FormCreate();
    void FormClose();
    void fillList();
    // On the window's thread: the answers that came since the last call.
    void takeAnswers();

    QString fileName_;
    std::vector<SaveBackup> backups_;
    std::optional<QString> outcome_;
    std::size_t unanswered_ = 0;
    std::mutex answersMutex_;
    std::vector<std::pair<std::size_t, Sameness>> answers_; // from the comparison's thread
    std::unique_ptr<BackupComparison> comparison_; // last: stopped before the rest goes
};

extern TfrmRestore* frmRestore;
