#include "forms/progress_painter.h"

#include "forms/unit6.h"

#include <QScreen>

ProgressPainter::ProgressPainter(TfrmProgress1& window, std::chrono::nanoseconds frame)
    : window_(window)
    , frame_(frame.count() > 0 ? frame : FrameOf(window))
    , painted_(Clock::now())
{
}

std::chrono::nanoseconds ProgressPainter::FrameOf(const QWidget& window)
{
    const QScreen* screen = window.screen();
    const double rate = screen ? screen->refreshRate() : 0;
    // A rate below 20 Hz is taken for a screen that does not know its own.
    if (rate < 20)
        return std::chrono::milliseconds(16);
    // At 60 Hz this gives 16666666 ns, the fraction cut off.
    return std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / rate));
}

// No clock read here: a scan passes a hundred percentages, and at a player's size a read for each
// cost as much as the search itself. The polls, every few milliseconds, pace the paints.
void ProgressPainter::Show(int percent)
{
    waiting_ = percent;
}

void ProgressPainter::Pace()
{
    if (waiting_ >= 0 && Clock::now() - painted_ >= frame_)
        paint();
}

void ProgressPainter::Flush()
{
    if (waiting_ >= 0)
        paint();
}

void ProgressPainter::paint()
{
    TProgressBar& bar = *window_.ProgressBar1;
    const int old = bar.Position();
    bar.SetPosition(waiting_);
    window_.Panel1->setText(QString::number(bar.Position()) + QStringLiteral(" %"));
    // An unchanged position costs no repaint and leaves painted_ alone, so the next real change
    // need not wait out a fresh frame.
    if (bar.Position() != old) {
        window_.RefreshProgress();
        painted_ = Clock::now();
    }
    waiting_ = -1;
}
