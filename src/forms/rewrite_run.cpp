#include "forms/rewrite_run.h"

#include "app/application.h"
#include "app/input_hold.h"
#include "forms/progress_painter.h"
#include "forms/run_outcome.h"
#include "forms/unit6.h"
#include "forms/unit8.h"
#include "forms/unit9.h"
#include "record/narrowing.h"
#include "record/poll_pacer.h"
#include "record/record_scan.h"
#include "record/save_image.h"
#include "record/stat_record.h"
#include "save/earlier_save.h"
#include "save/file_exists.h"
#include "save/file_stream.h"
#include "save/image_block.h"
#include "save/save_guard.h"

#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Shows the candidate at `offset`; answers the dialog's result as the run's flags.
void ShowCandidate(TForm8& form, SaveImage& image, std::int32_t offset, RunFlags& flags, SaveGuard& guard)
{
    int result = 0;
    StatTexts edited;
    // The dialog goes before anything is stored, also when a text does not convert.
    {
        TForm9 dialog(&form);
        Form9 = &dialog;
        const auto forget = qScopeGuard([] { Form9 = nullptr; });
        const StatTexts texts = StatRecordTexts(image, offset);
        for (int i = 0; i < 7; ++i)
            dialog.Fields()[i]->SetText(QString::fromStdString(texts[i]));
        result = dialog.exec();
        for (int i = 0; i < 7; ++i)
            edited[i] = dialog.Fields()[i]->Text().toStdString();
    }
    switch (result) {
    case 1:
        guard.KeepOriginal(image.Bytes(), offset, StatRecord::Size);
        StoreStatRecordTexts(image, offset, edited);
        flags.rewritten = true;
        break;
    case 2: flags.aborted = true; break;
    case 5: frmProgress1->Refresh(); break;
    default: break;
    }
}

void ScanImage(TForm8& form, SaveImage& image, std::uint8_t hpKey, std::uint8_t maxHpKey, RunFlags& flags,
    SaveGuard& guard, const Narrowing* narrowing)
{
    InputHold hold(frmProgress1->btnCancel1);
    PollPacer pacer;
    ProgressPainter painter(*frmProgress1);
    ScanHooks hooks;
    hooks.candidate = [&](std::int32_t offset) {
        // The dialog opens over the percentage of this moment.
        painter.Flush();
        hold.SetHolding(false);
        ShowCandidate(form, image, offset, flags, guard);
        // The window manager gives the focus back to the owner; Return is for 中止 again.
        frmProgress1->activateWindow();
        hold.SetHolding(true);
        pacer.Restart();
        painter.Painted();
    };
    hooks.poll = [&](std::int32_t offset) {
        const std::int32_t budget = pacer.Next(offset);
        if (hold.Poll())
            flags.aborted = true;
        painter.Pace();
        pacer.Polled();
        return budget;
    };
    hooks.progress = [&](int percent) { painter.Show(percent); };
    hooks.progressOnChange = true;
    if (RecordScan(image, hpKey, maxHpKey, flags, hooks, narrowing) == ScanEnd::Rewritten)
        painter.Show(100);
    // The window's last state is on the screen before it goes.
    painter.Flush();
}

// A window system maps a new window asynchronously: wait (briefly, input held back) until it is
// on the screen, so that it is painted before the long read starts.
void ShowProgressWindow(TfrmProgress1& window)
{
    window.show();
    // In front and active, so that Return reaches 中止 without a click first.
    window.activateWindow();
    const auto shown = [&window] {
        return !window.windowHandle() || (window.windowHandle()->isExposed() && window.isActiveWindow());
    };
    // Asleep until the window system answers, not spinning; the timer ends the wait at the latest.
    QTimer bound;
    bound.setSingleShot(true);
    bound.start(500);
    while (!shown() && bound.isActive())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    // Qt paints a window as it is exposed; what changed since (the activation's focus) is painted
    // now. A window not on the screen yet is painted whole, where the window system allows it.
    if (window.windowHandle() && window.windowHandle()->isExposed())
        QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
    else
        window.Refresh();
}

// The first failure of a run, for the one line on standard error that says what went wrong where.
void KeepFailure(QString& failure, const QString& fileName)
{
    if (!failure.isEmpty())
        return;
    try {
        throw;
    } catch (const std::exception& e) {
        failure = ExceptionText(e);
    } catch (...) {
        failure = QStringLiteral("不明な失敗");
    }
    const QString native = QDir::toNativeSeparators(fileName);
    if (!failure.contains(native) && !failure.contains(fileName))
        failure = native + QStringLiteral(": ") + failure;
}

} // namespace

void RewriteRun(TForm8& form)
{
    // Outside every guarded section: a failure here ends the click through the error display.
    const std::uint8_t hpKey = ScanKey(StrToInt(Trim(form.MaskEdit1->Text())));
    const std::uint8_t maxHpKey = ScanKey(StrToInt(Trim(form.MaskEdit2->Text())));

    const QString fileName = form.OpenDialog1.FileName;
    if (fileName.isEmpty() || !FileExists(fileName)) {
        Application->MessageBox(QStringLiteral("指定されたファイルが存在しません。"),
            QStringLiteral("ファイルＩ／Ｏエラー"), MB_ICONERROR);
        return;
    }

    // The earlier save is read whole before the save is opened, and closed again; one that
    // cannot serve is named, and the run does not start.
    QByteArray earlier;
    std::optional<Narrowing> narrowing;
    if (form.Earlier) {
        try {
            earlier = ReadEarlierSave(form.Earlier->fileName, fileName);
        } catch (const EEarlierSaveError& e) {
            Application->MessageBox(
                QString::fromUtf8(e.what()), QStringLiteral("ファイルＩ／Ｏエラー"), MB_ICONERROR);
            return;
        }
        narrowing = Narrowing { { reinterpret_cast<const std::uint8_t*>(earlier.constData()),
                                    std::size_t(earlier.size()) },
            ScanKey(form.Earlier->hp), ScanKey(form.Earlier->maxHp) };
    }

    RunFlags flags;
    auto progress = std::make_unique<TfrmProgress1>(&form);
    frmProgress1 = progress.get();
    std::unique_ptr<TFileStream> stream;
    std::unique_ptr<SaveImage> image;
    std::optional<SaveGuard> guard;
    QString failure;

    try {
        stream = std::make_unique<TFileStream>(fileName);
        const std::int64_t size = stream->Size();
        frmProgress1->ProgressBar1->SetPosition(0);
        ShowProgressWindow(*progress);
        image = std::make_unique<SaveImage>(size, SystemBlocks());
        if (stream->Seek(0, soFromBeginning) != 0)
            throw EReadError(QStringLiteral("シークできません（%1）").arg(stream->LastError()).toStdString());
        try {
            image->FillFrom(
                [&](std::uint8_t* block, std::int32_t count) { return stream->Read(block, count); });
        } catch (const EReadError& e) {
            // The count alone does not say why the read ended.
            throw EReadError(QStringLiteral("%1（%2）")
                                 .arg(QString::fromUtf8(e.what()), stream->LastError())
                                 .toStdString());
        }
        guard.emplace(fileName, *stream);
        ScanImage(form, *image, hpKey, maxHpKey, flags, *guard, narrowing ? &*narrowing : nullptr);
    } catch (...) {
        flags.error = true;
        KeepFailure(failure, fileName);
    }

    // Nothing is ever written unless an edit was accepted and nothing failed or was aborted.
    if (!flags.error && !flags.aborted && flags.rewritten) {
        try {
            // Only over the very file that was read, unchanged since, once a backup of it is on the disk.
            guard->WriteBack(*stream, image->Bytes());
        } catch (...) {
            flags.error = true;
            KeepFailure(failure, fileName);
        }
    }

    try {
        stream.reset();
        frmProgress1->Close();
    } catch (...) {
        flags.error = true;
        KeepFailure(failure, fileName);
    }
    image.reset();
    progress.reset();
    frmProgress1 = nullptr;

    // The cause on standard error and behind the box's details, where a player without a terminal
    // sees it; on one line whatever the file's name holds.
    const QString cause = flags.error ? EscapeControls(failure) : QString();
    if (flags.error) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(Application->Title()), qUtf8Printable(cause));
        std::fflush(stderr);
    }
    Application->MessageBox(MessageOf(OutcomeOf(flags)), outcomeCaption, MB_ICONINFORMATION, cause);
}
