#include "forms/unit8.h"

#include "app/application.h"
#include "app/handler_guard.h"
#include "desktop/fonts.h"
#include "desktop/placement_store.h"
#include "forms/aboutman.h"
#include "forms/number_check.h"
#include "forms/restore.h"
#include "forms/rewrite_run.h"
#include "forms/run_outcome.h"
#include "save/file_exists.h"
#include "save/save_backups.h"
#include "widgets/group_box.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPointer>

TForm8* Form8 = nullptr;

TForm8::TForm8(QWidget* parent)
    : TForm(parent)
{
    Form8 = this; // valid during construction, as the placement store relies on it
    // A resizable window of the normal kind from here on: its frame is asked for now and comes
    // while the rest of the window is built.
    AskFrameEarly();
    setupUi(this);
    SetFont(this, PGothic, 12);
    for (QWidget* w :
        { static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2), static_cast<QWidget*>(GroupBox1) })
        SetFont(w, PGothic, 15, fsBold);
    SetFont(Label2, PGothic, 19, fsBold);
    DrawCaptionOnFrame(GroupBox1);
    // The layout's client area (239 x 168) lies below the menu bar, status bar included.
    StatusBar1->setFixedHeight(18);
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setMinimumWidth(0);
    StatusPanel0->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusBar1->addWidget(StatusPanel0, 1);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusBar1->addPermanentWidget(StatusPanel1);
    ShowEarlier();
    resize(239, MainMenu1->sizeHint().height() + 168);
    MaskEdit1->SetText(QStringLiteral("0"));
    MaskEdit2->SetText(QStringLiteral("0"));
    for (TMaskEdit* field : { MaskEdit1, MaskEdit2 })
        DescribeNumberField(field, 999);
    OpenDialog1.Filter = QStringLiteral("セーブデータ（Data*.dat）|data*.dat");
    setAcceptDrops(true);
    // The number fields take dropped text themselves; a dropped file is the window's.
    for (TMaskEdit* field : { MaskEdit1, MaskEdit2 })
        field->installEventFilter(this);

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now == MainMenu1 && old && old->window() == this)
            beforeMenu_ = old;
    });
    connect(OpenO1, &QAction::triggered, this, guard([this] {
        leaveMenu();
        OpenO1Click();
    }));
    connect(RestoreR1, &QAction::triggered, this, guard([this] {
        leaveMenu();
        RestoreR1Click();
    }));
    connect(NarrowN1, &QAction::triggered, this, guard([this] {
        leaveMenu();
        NarrowN1Click();
    }));
    connect(Help01, &QAction::triggered, this, guard([this] {
        leaveMenu();
        Help01Click();
    }));
    connect(About1, &QAction::triggered, this, guard([this] {
        leaveMenu();
        About1Click();
    }));
    connect(Button1, &QPushButton::clicked, this, guard([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, guard([this] { Button2Click(); }));
    for (TMaskEdit* field : { MaskEdit1, MaskEdit2 })
        connect(field, &TMaskEdit::Exit, this, guard([this](TMaskEdit* sender) { MaskEdit1Exit(sender); }));

    Application->HelpFile = TApplication::HelpFileFor(Application->ExeName());
    Guarded([this] { FormCreate(); });
}

void TForm8::leaveMenu()
{
    // Qt's menu bar gives the focus back only after the command has returned, by which time the
    // window system has handed it to the bar again.
    if (focusWidget() == MainMenu1 && beforeMenu_)
        beforeMenu_->setFocus(Qt::MenuBarFocusReason);
}

void TForm8::OpenO1Click()
{
    // The earlier choice is dropped before the dialog opens, and the result of Execute is not
    // looked at: the status bar shows whatever FileName holds afterwards.
    OpenDialog1.FileName.clear();
    OpenDialog1.Execute(this);
    ShowChosenFile();
}

void TForm8::RestoreR1Click()
{
    const QString fileName = OpenDialog1.FileName;
    const QString caption = QStringLiteral("ファイルＩ／Ｏエラー");
    if (fileName.isEmpty()) {
        Application->MessageBox(QStringLiteral("ファイルを選択してください。"), caption, MB_ICONERROR);
        return;
    }
    // A save that is gone can still be made again from its backups.
    if (!FileExists(fileName) && ListBackups(fileName).empty()) {
        Application->MessageBox(QStringLiteral("指定されたファイルが存在しません。"), caption, MB_ICONERROR);
        return;
    }
    std::optional<QString> outcome;
    {
        TfrmRestore dialog(this, fileName);
        frmRestore = &dialog;
        dialog.exec();
        frmRestore = nullptr;
        outcome = dialog.Outcome();
    }
    if (outcome)
        Application->MessageBox(*outcome, outcomeCaption, MB_ICONINFORMATION);
}

void TForm8::NarrowN1Click()
{
    // The item's own check mark follows the choice, not the click.
    ShowEarlier();
    TfrmEarlier dialog(this, Earlier, OpenDialog1.FileName, MaskEdit1->Text(), MaskEdit2->Text());
    if (dialog.exec() == 1)
        Earlier = dialog.Choice();
    ShowEarlier();
}

void TForm8::ShowEarlier()
{
    NarrowN1->setChecked(Earlier.has_value());
    StatusPanel1->setVisible(Earlier.has_value());
    if (!Earlier)
        return;
    StatusPanel1->setText(QStringLiteral("絞込 %1／%2").arg(Earlier->hp).arg(Earlier->maxHp));
    StatusPanel1->setToolTip(QStringLiteral("前のセーブデータ：%1（ＨＰ %2／%3）")
                                 .arg(Earlier->fileName)
                                 .arg(Earlier->hp)
                                 .arg(Earlier->maxHp));
}

void TForm8::FormDragDrop(const QString& path)
{
    OpenDialog1.Choose(path);
    ShowChosenFile();
}

void TForm8::ShowChosenFile()
{
    StatusPanel0->setText(OpenDialog1.FileName);
    StatusPanel0->setToolTip(OpenDialog1.FileName);
}

namespace {

// One local file, not a folder: what the open dialog lets the user choose.
QString droppedFile(const QMimeData* data)
{
    // Missing data counts as an empty list. Two files, a web address or a folder all give an empty
    // string, which the callers take as a refusal.
    const QList<QUrl> urls = data ? data->urls() : QList<QUrl>();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile())
        return {};
    const QString path = urls.constFirst().toLocalFile();
    return QFileInfo(path).isDir() ? QString() : path;
}

} // namespace

void TForm8::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

// A window system sends moves over the window's own parts as well; each one is answered.
void TForm8::dragMoveEvent(QDragMoveEvent* event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

// Sees the events of the two number fields before they do. A drag with one local file is handled
// for the window, and true keeps it from the field; for other drags, such as plain text, false
// lets the field handle them itself.
bool TForm8::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return TForm::eventFilter(watched, event);
    // Valid for all three event types, since Qt derives the enter and move events from QDropEvent.
    auto* drag = static_cast<QDropEvent*>(event);
    if (droppedFile(drag->mimeData()).isEmpty())
        return false;
    if (type == QEvent::Drop)
        dropEvent(drag);
    else
        drag->acceptProposedAction();
    return true;
}

void TForm8::dropEvent(QDropEvent* event)
{
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // Called by Qt or by eventFilter and not through a guarded signal, so the failure guard has to
    // be placed here.
    Guarded([&] { FormDragDrop(path); });
}

void TForm8::Help01Click()
{
    Application->HelpContext(1);
}

void TForm8::About1Click()
{
    TfrmAboutMan box(this);
    frmAboutMan = &box;
    box.exec();
    frmAboutMan = nullptr;
}

void TForm8::Button1Click()
{
    RewriteRun(*this);
}

void TForm8::Button2Click()
{
    // Any answer but Yes leaves the window open. Yes goes through close and so reaches closeEvent,
    // which stores the placement just as the window's own close button does.
    if (Application->MessageBox(
            QStringLiteral("作業を終了しますか？"), QStringLiteral("終了"), MB_ICONQUESTION | MB_YESNO)
        == IDYES)
        close();
}

void TForm8::MaskEdit1Exit(TMaskEdit* sender)
{
    // Serves both fields: an entered 999 stays, while 1000 or -1 is reported and becomes 0.
    CheckNumberField(sender, 999);
}

void TForm8::FormCreate()
{
    PlacementStore::Restore(*this, keyUnit8);
}

void TForm8::FormClose()
{
    // A placement that cannot be stored is reported, and the program still ends.
    Guarded([this] { PlacementStore::Store(*this, keyUnit8); });
}

void TForm8::closeEvent(QCloseEvent* event)
{
    // The placement is stored before the event loop is told to end, while the window still has its
    // position and size.
    FormClose();
    event->accept();
    QCoreApplication::quit();
}
