#pragma once

#include "desktop/open_dialog.h"
#include "forms/earlier.h"
#include "ui_unit8.h"
#include "widgets/form.h"

#include <QMainWindow>
#include <QPointer>
#include <optional>

class QLabel;

// The main search window: file choice, the two HP entries, help, About and the exit question.
class TForm8 : public TForm<QMainWindow>, public Ui::TForm8 {
    Q_OBJECT

public:
    explicit TForm8(QWidget* parent = nullptr);

    TOpenDialog OpenDialog1;
    QLabel* StatusPanel0; // the one panel of StatusBar1
    // The earlier save that narrows the search; none: the search is not narrowed.
    std::optional<EarlierChoice> Earlier;
    QLabel* StatusPanel1; // shows the narrowing, at the right of StatusBar1

    void OpenO1Click();
    // The chosen save back from one of its backups.
    void RestoreR1Click();
    // Names or clears the earlier save that narrows the search.
    void NarrowN1Click();
    void Help01Click();
    void About1Click();
    void Button1Click();
    void Button2Click();
    void MaskEdit1Exit(TMaskEdit* sender);
    // A save file dropped onto the window is chosen as the open dialog would choose it.
    void FormDragDrop(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    // The panel is narrower than most paths: the whole path shows as its tool tip.
    void ShowChosenFile();
    // The check mark of NarrowN1 and the status bar's note follow the narrowing.
    void ShowEarlier();

    // The keyboard menu lends the focus to the menu bar; a command run from it hands the focus
    // back to the control that had it before the command opens its window.
    void leaveMenu();
    QPointer<QWidget> beforeMenu_;
};

extern TForm8* Form8;
