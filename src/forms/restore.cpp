#include "forms/restore.h"

#include "app/handler_guard.h"
#include "desktop/fonts.h"
#include "desktop/placement_store.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>

TfrmRestore* frmRestore = nullptr;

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
    ListView1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ListView1->header()->setStretchLastSection(true);
    fillList();

    connect(Button1, &QPushButton::clicked, this, guard([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, guard([this] { done(2); }));
    // Return reaches 戻す as the default button; a double click means the same.
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, guard([this] { Button1Click(); }));
    ListView1->setFocus();
    Guarded([this] { FormCreate(); });
}

void TfrmRestore::fillList()
{
    atOpen_ = LookAtSave(fileName_);
    backups_ = ListBackups(fileName_);
    ListView1->clear();
    for (const SaveBackup& backup : backups_) {
        const bool same = !atOpen_.digest.isEmpty() && atOpen_.identity
            && backup.size == atOpen_.identity->size && DigestOfFile(backup.path) == atOpen_.digest;
        auto* row = new QTreeWidgetItem(ListView1,
            { backup.written.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")),
                QLocale::c().toString(qlonglong(backup.size)) + QStringLiteral(" バイト"),
                same ? QStringLiteral("現在のファイルと同じ") : QString(),
                QFileInfo(backup.path).fileName() });
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        row->setToolTip(3, QDir::toNativeSeparators(backup.path));
    }
    if (backups_.empty()) {
        Label2->setText(QStringLiteral("このセーブデータのバックアップはありません。"));
        Button1->setEnabled(false);
    } else {
        ListView1->setCurrentItem(ListView1->topLevelItem(0));
    }
}

void TfrmRestore::Button1Click()
{
    QTreeWidgetItem* row = ListView1->currentItem();
    if (!row || !row->isSelected())
        return;
    const std::optional<QString> outcome
        = RestoreBackup(fileName_, atOpen_, backups_[std::size_t(ListView1->indexOfTopLevelItem(row))]);
    if (!outcome)
        return;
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
    FormClose();
    QDialog::done(result);
}
