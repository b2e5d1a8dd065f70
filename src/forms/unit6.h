#pragma once

#include "desktop/screen.h"
#include "ui_unit6.h"
#include "widgets/form.h"

#include <QDialog>

// The progress window of a rewrite run: bar, percentage and 中止. The run drives all three;
// the window itself only holds the hourglass for as long as it exists.
class TfrmProgress1 : public TForm<QDialog>, public Ui::TfrmProgress1 {
    Q_OBJECT

public:
    explicit TfrmProgress1(QWidget* owner);
    ~TfrmProgress1() override;

    // Paints the whole window at once, without the event loop.
    void Refresh() { repaint(); }
    // Paints the bar and the percentage together, in one pass, without the event loop.
    void RefreshProgress() { repaint(QRegion(ProgressBar1->geometry()) + Panel1->geometry()); }
    // Hides the window; the user has no way to do that.
    void Close() { hide(); }

    TCursor SavedCursor = crDefault;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Restores a minimised window and activates it, again while it is not on the screen.
    void ComeBack(int triesLeft);
    static constexpr int comeBackTries = 20;
    static constexpr int comeBackWait = 500; // ms

    void FormCreate();
    void FormDestroy();
};

extern TfrmProgress1* frmProgress1;
