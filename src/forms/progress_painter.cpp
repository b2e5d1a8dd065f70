#include "forms/progress_painter.h"

#include "forms/unit6.h"

#include <QScreen>

ProgressPainter::ProgressPainter(TfrmProgress1& window, std::chrono::nanoseconds frame)
    : m_window(window)
    , m_frame(frame.count() > 0 ? frame : FrameOf(window))
    , m_painted(Clock::now())
{
}

std::chrono::nanoseconds ProgressPainter::FrameOf(const QWidget& window)
{
    const QScreen* screen = window.screen();
    const double rate = screen ? screen->refreshRate() : 0;
    // A rate below 20 Hz is taken for a screen that does not know its own.
    if (rate < 20)
        return std::chrono::milliseconds(16);
    return std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / rate));
}

void ProgressPainter::Show(int percent)
{
    m_waiting = percent;
    Pace();
}

void ProgressPainter::Pace()
{
    if (m_waiting >= 0 && Clock::now() - m_painted >= m_frame)
        paint();
}

void ProgressPainter::Flush()
{
    if (m_waiting >= 0)
        paint();
}

void ProgressPainter::paint()
{
    TProgressBar& bar = *m_window.ProgressBar1;
    const int old = bar.Position();
    bar.SetPosition(m_waiting);
    m_window.Panel1->setText(QString::number(bar.Position()) + QStringLiteral(" %"));
    if (bar.Position() != old) {
        m_window.RefreshProgress();
        m_painted = Clock::now();
    }
    m_waiting = -1;
}
