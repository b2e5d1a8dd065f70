// What a player's run is held against: a minimal Qt program that shows the same two windows
// and does the same work, nothing else. The click on 検索開始 shows the progress window and waits
// until it is on the screen and active, paints it, reads the file into a new block, looks
// through it with memrchr, hides and destroys the window and shows the outcome message. Its block
// is taken the program's way, fresh from the system with its pages there, and given back after.
// Usage: player_reference FILE [runs, default 5]; on an X server (scripts/bench-x).
#include "desktop/fonts.h"
#include "desktop/standard_icons.h"
#include "player_watch.h"
#include "save/image_block.h"
#include "ui_unit6.h"
#include "ui_unit8.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>
#include <cstring>

namespace {

const QString notFound = QStringLiteral("書き換え箇所が見つかりませんでした。");

// The progress window goes before the message comes, as in the program.
void showProgress(QWidget& owner, const QString& fileName)
{
    QDialog progress(&owner);
    Ui::TfrmProgress1 form;
    form.setupUi(&progress);
    progress.setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    progress.setFixedSize(251, 118);
    form.btnCancel1->setFocus();
    progress.show();
    progress.activateWindow();
    // Asleep until the window system answers; the timer ends the wait at the latest.
    QTimer bound;
    bound.setSingleShot(true);
    bound.start(500);
    while (!(progress.windowHandle()->isExposed() && progress.isActiveWindow()) && bound.isActive())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    progress.repaint();

    QFile file(fileName);
    if (file.open(QIODevice::ReadWrite)) {
        const std::size_t size = std::size_t(file.size());
        std::uint8_t* block = SystemBlocks().take(size);
        if (block && file.read(reinterpret_cast<char*>(block), qint64(size)) == qint64(size)) {
            // Stored where the compiler must keep it, so the search is really made.
            const void* volatile found = memrchr(block, 0xFF, size);
            (void)found;
        }
        SystemBlocks().give(block, size);
        form.ProgressBar1->setValue(100);
        form.Panel1->setText(QStringLiteral("100 %"));
        progress.repaint();
    }
    progress.hide();
}

void run(QWidget& owner, const QString& fileName)
{
    showProgress(owner, fileName);
    // With the icons kept from one box to the next, as the program keeps them.
    QMessageBox box(
        QMessageBox::NoIcon, QStringLiteral("ファイル書き換え処理"), notFound, QMessageBox::NoButton, &owner);
    KeepStandardIcons(box);
    // A static text, as the program's box has it.
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::NoTextInteraction);
    box.setIcon(QMessageBox::Information);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString fileName = QString::fromLocal8Bit(argv[1]);
    InstallFontSubstitutions();
    QMainWindow window;
    Ui::TForm8 form;
    form.setupUi(&window);
    SetFont(&window, PGothic, 12);
    form.StatusBar1->addWidget(new QLabel(form.StatusBar1), 1);
    window.resize(239, form.MainMenu1->sizeHint().height() + 168);
    QObject::connect(form.Button1, &QPushButton::clicked, &window, [&] { run(window, fileName); });
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    return PlayerWatch::TimeRuns(window, *form.Button1, runs, notFound) > 0 ? 0 : 1;
}
