/*
 * Lets the user name an earlier save and the unit's HP and maximum HP in it, and keeps the answer
 * for the caller to read once the dialog has ended. The constructor fills the fields from the
 * current choice or, without one, from the entries passed in. The choice is replaced only after
 * the file check and both number conversions have succeeded, so a failed attempt leaves it as it
 * was.
 */
#include "forms/earlier.h"

#include "app/application.h"
#include "app/handler_guard.h"
#include "desktop/fonts.h"
#include "forms/number_check.h"
#include "save/earlier_save.h"

#include <QDir>
#include <QFileInfo>

TfrmEarlier::TfrmEarlier(QWidget* owner, const std::optional<EarlierChoice>& current, const QString& save,
    const QString& hp, const QString& maxHp)
    : TForm(owner)
    , save_(save)
    , choice_(current)
{
    setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetFont(this, PGothic, 12);
    SetFont(GroupBox1, PGothic, 15, fsBold);
    SetFont(Label3, PGothic, 19, fsBold);
    // Backups of the program's own lie beside the save, named "<save>.<stamp>.bak".
    OpenDialog1.Filter = QStringLiteral("セーブデータ・バックアップ（data*.dat、*.bak）|data*.dat *.bak");
    if (current) {
        Edit1->setText(current->fileName);
        MaskEdit1->SetText(QString::number(current->hp));
        MaskEdit2->SetText(QString::number(current->maxHp));
    } else {
        // An empty or blank entry starts as 0; other text is passed on as it stands, untrimmed.
        MaskEdit1->SetText(hp.trimmed().isEmpty() ? QStringLiteral("0") : hp);
        MaskEdit2->SetText(maxHp.trimmed().isEmpty() ? QStringLiteral("0") : maxHp);
    }
    Button4->setEnabled(current.has_value());
    for (TMaskEdit* field : { MaskEdit1, MaskEdit2 }) {
        DescribeNumberField(field, 999);
        connect(field, &TMaskEdit::Exit, this, guard([this](TMaskEdit* sender) { MaskEdit1Exit(sender); }));
    }
    connect(Button1, &QPushButton::clicked, this, guard([this] { Button1Click(); }));
    connect(Button3, &QPushButton::clicked, this, guard([this] { Button3Click(); }));
    connect(Button4, &QPushButton::clicked, this, guard([this] { Button4Click(); }));
    // choice_ is not touched here, so after a cancel Choice() still gives what the constructor
    // received as current.
    connect(Button2, &QPushButton::clicked, this, guard([this] { done(2); }));
    Edit1->setFocus();
}

void TfrmEarlier::Button1Click()
{
    const QString fileName = Edit1->text();
    try {
        CheckEarlierSave(fileName, save_);
    } catch (const EEarlierSaveError& e) {
        Application->MessageBox(
            QString::fromUtf8(e.what()), QStringLiteral("ファイルＩ／Ｏエラー"), MB_ICONERROR);
        Edit1->setFocus();
        return;
    }
    // A text that does not convert reaches the error display, and the dialog stays open.
    const int hp = StrToInt(Trim(MaskEdit1->Text()));
    // Both numbers are converted before choice_ is assigned: if the second fails, no half-new
    // choice is left behind.
    const int maxHp = StrToInt(Trim(MaskEdit2->Text()));
    // Stored as an absolute path, so a relative name typed here keeps meaning the same file if the
    // working directory changes.
    choice_ = EarlierChoice { QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()), hp, maxHp };
    done(1);
}

void TfrmEarlier::Button3Click()
{
    // The dialog opens where the named file lies, else beside the save, where its backups are.
    const QString start = Edit1->text().isEmpty() ? save_ : Edit1->text();
    if (!start.isEmpty())
        OpenDialog1.Choose(start);
    if (OpenDialog1.Execute(this))
        Edit1->setText(OpenDialog1.FileName);
    Edit1->setFocus();
}

void TfrmEarlier::Button4Click()
{
    // Ends with 1 as a new choice does; only the empty Choice() tells the caller that the old one
    // was dropped.
    choice_.reset();
    done(1);
}

void TfrmEarlier::MaskEdit1Exit(TMaskEdit* sender)
{
    CheckNumberField(sender, 999);
}
