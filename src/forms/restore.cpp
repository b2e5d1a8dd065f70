/*
 * Lists a save's backups with their date, size and how each compares with the save, and restores
 * the one chosen. The comparison object reports its answers through a callback that stores them
 * under a mutex; a queued call then moves them into the rows on the window's thread. Restoring
 * pauses the comparison and hands RestoreBackup the save as the comparison holds it. The dialog
 * ends through done(), which pauses the comparison and stores the placement first.
 */
#include "forms/restore.h"

#include "app/handler_guard.h"
#include "desktop/fonts.h"
#include "desktop/placement_store.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <algorithm>

TfrmRestore* frmRestore = nullptr;

namespace {

// Different and Unknown share an empty text, so such a row shows nothing in its third column.
QString samenessText(Sameness sameness)
{
    switch (sameness) {
    case Sameness::Pending: return QStringLiteral("比べています…");
    case Sameness::Same: return QStringLiteral("現在のファイルと同じ");
    case Sameness::Unreadable: return QStringLiteral("読み込めません");
    case Sameness::TooLarge: return QStringLiteral("大きすぎます");
    case Sameness::Different:
    case Sameness::Unknown: break;
    }
    return {};
}

} // namespace

TfrmRestore::TfrmRestore(QWidget* owner, const QString& fileName)
    : TForm(owner)
    , fileName_(fileName)
{
    setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetWidth(520);
    SetHeight(300);
    SetFont(this, PGothic, 12);
    Label1->setText(QStringLiteral("セーブデータ：%1").arg(QDir::toNativeSeparators(fileName)));
    ListView1->header()->setStretchLastSection(true);
    fillList();

    connect(Button1, &QPushButton::clicked, this, guard([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, guard([this] { done(2); }));
    // Return reaches 戻す as the default button; a double click means the same.
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, guard([this] { Button1Click(); }));
    ListView1->setFocus();
    // Runs after the default size is set above, so that size cannot overwrite a restored
    // placement.
    Guarded([this] { FormCreate(); });
}

void TfrmRestore::fillList()
{
    backups_ = ListBackups(fileName_);
    unanswered_ = backups_.size();
    // Collected, and taken on the window's thread in one go however many came meanwhile.
    comparison_
        = std::make_unique<BackupComparison>(fileName_, backups_, [this](std::size_t row, Sameness sameness) {
              bool first = false;
              {
                  const std::lock_guard lock(answersMutex_);
                  // Only the answer that finds the list empty posts a call. If three answers come
                  // before the window's thread gets to run, the first posts and the other two just
                  // join the list, and one takeAnswers() handles all three.
                  first = answers_.empty();
                  answers_.emplace_back(row, sameness);
              }
              // Queued, so it runs from the event loop, when the rows that takeAnswers() looks up
              // by index have been added.
              if (first)
                  QMetaObject::invokeMethod(
                      this, [this] { takeAnswers(); }, Qt::QueuedConnection);
          });
    ListView1->clear();
    for (const SaveBackup& backup : backups_) {
        auto* row = new QTreeWidgetItem(ListView1,
            { backup.written.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")),
                QLocale::c().toString(qlonglong(backup.size)) + QStringLiteral(" バイト"),
                samenessText(comparison_->FromListing(backup)), QFileInfo(backup.path).fileName() });
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        row->setToolTip(3, QDir::toNativeSeparators(backup.path));
    }
    // Measured once, on the first rows: a column sized to its contents at every answer would measure
    // every row again. The dates have one width, the sizes mostly one, the names stretch.
    ListView1->header()->setResizeContentsPrecision(50);
    for (int column = 0; column < ListView1->columnCount(); ++column)
        ListView1->resizeColumnToContents(column);
    const int margin
        = 2 * ListView1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListView1) + 8;
    // The third column is made wide enough for the texts that may arrive later, since it is not
    // measured again when an answer changes a row.
    int widest = 0;
    for (const Sameness sameness :
        { Sameness::Pending, Sameness::Same, Sameness::Unreadable, Sameness::TooLarge })
        widest
            = std::max(widest, ListView1->fontMetrics().horizontalAdvance(samenessText(sameness)) + margin);
    ListView1->setColumnWidth(2, std::max(ListView1->columnWidth(2), widest));
    if (backups_.empty()) {
        Label2->setText(QStringLiteral("このセーブデータのバックアップはありません。"));
        Button1->setEnabled(false);
    } else {
        if (!comparison_->IdentityAtOpen())
            Label2->setText(
                QStringLiteral("セーブデータがありません。選んだバックアップからセーブデータを作ります"
                               "（先にバックアップするものはありません）。"));
        ListView1->setCurrentItem(ListView1->topLevelItem(0));
    }
}

void TfrmRestore::takeAnswers()
{
    std::vector<std::pair<std::size_t, Sameness>> answers;
    {
        const std::lock_guard lock(answersMutex_);
        // The swap leaves answers_ empty, which makes the next answer post a new call. The rows
        // are then updated without the lock, so a reporting thread is not held up by the drawing.
        answers.swap(answers_);
    }
    for (const auto& [row, sameness] : answers) {
        ListView1->topLevelItem(int(row))->setText(2, samenessText(sameness));
        --unanswered_;
    }
}

void TfrmRestore::Button1Click()
{
    QTreeWidgetItem* row = ListView1->currentItem();
    // A row can stay current after it has been deselected; that does not count as a choice.
    if (!row || !row->isSelected())
        return;
    // Rows were added in the order of backups_, so a row's index is also its backup's index.
    const SaveBackup chosen = backups_[std::size_t(ListView1->indexOfTopLevelItem(row))];
    // The save as read when the list opened; nothing else reads while the restore runs.
    const SaveAtOpen& atOpen = comparison_->Save();
    comparison_->Pause();
    const std::optional<QString> outcome = RestoreBackup(fileName_, atOpen, chosen);
    if (!outcome) {
        // No outcome means the player answered No: the dialog stays open and the comparison goes
        // on.
        comparison_->Resume();
        return;
    }
    // A failed restore also ends with 1; the text in outcome_ is what distinguishes it from a
    // successful one.
    outcome_ = outcome;
    done(1);
}

void TfrmRestore::FormCreate()
{
    PlacementStore::Restore(*this, keyRestore);
}

void TfrmRestore::FormClose()
{
    // A placement that cannot be stored is reported; the dialog still ends.
    Guarded([this] { PlacementStore::Store(*this, keyRestore); });
}

void TfrmRestore::done(int result)
{
    // After a restore the comparison is paused already, and this pauses it a second time; on a
    // cancel it is the first pause. The placement is stored before QDialog::done() hides the
    // window.
    comparison_->Pause();
    FormClose();
    QDialog::done(result);
}
