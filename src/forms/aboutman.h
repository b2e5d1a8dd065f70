#pragma once

#include <QDialog>

// The About box (placeholder until the credits view lands).
class TfrmAboutMan : public QDialog {
    Q_OBJECT

public:
    explicit TfrmAboutMan(QWidget* owner);
};

extern TfrmAboutMan* frmAboutMan;
