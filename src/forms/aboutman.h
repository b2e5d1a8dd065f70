#pragma once

#include "ui_aboutman.h"
#include "widgets/form.h"

#include <QDialog>
#include <QFont>
#include <QImage>
#include <cstdint>

class QTimer;

// The About box: the credits of Memo1 scroll upwards over the background picture in pbxView.
class TfrmAboutMan : public TForm<QDialog>, public Ui::TfrmAboutMan {
    Q_OBJECT

public:
    explicit TfrmAboutMan(QWidget* owner);

    QTimer* Timer1;

    // One tick of the credits: draws a whole frame and moves the text up by one pixel.
    void Timer1Timer();
    void Button1Click();

    std::int32_t ScrollOffset() const { return scrollOffset_; }
    // The drawing surface of pbxView as it was last drawn.
    const QImage& Surface() const { return surface_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape does nothing: the box has no cancel button.
    void reject() override { }

private:
    void FormCreate();
    void FormClose();

    std::int32_t scrollOffset_ = 0;
    QImage surface_;
    QFont surfaceFont_;
};

extern TfrmAboutMan* frmAboutMan;
