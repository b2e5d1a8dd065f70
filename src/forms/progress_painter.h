#pragma once

#include <chrono>

class QWidget;
class TfrmProgress1;

// Puts a run's percentage on its progress window at most once per display frame, bar and panel
// in one paint, always the latest percentage: a person at the screen's refresh rate sees every
// state they would see if each percentage were painted at once.
//
//     ProgressPainter painter(*frmProgress1);
//     hooks.progress = [&](int percent) { painter.Show(percent); };
//     hooks.poll = [&](std::int32_t) { ...; painter.Pace(); ... };
//     painter.Flush(); // before a dialog covers the window, and before the window goes
class ProgressPainter {
public:
    using Clock = std::chrono::steady_clock;

    // The window was painted just before; `frame` zero: the frame time of the window's screen.
    explicit ProgressPainter(TfrmProgress1& window, std::chrono::nanoseconds frame = {});

    // Takes the latest percentage, for the next Pace() or Flush() to paint.
    void Show(int percent);
    // Paints a percentage still waiting once its frame has come.
    void Pace();
    // Paints a percentage still waiting now.
    void Flush();
    // The window was just painted whole by someone else.
    void Painted() { painted_ = Clock::now(); }

    // One refresh of the window's screen; 16 ms where Qt does not know the rate.
    static std::chrono::nanoseconds FrameOf(const QWidget& window);

private:
    void paint();

    TfrmProgress1& window_;
    std::chrono::nanoseconds frame_;
    Clock::time_point painted_;
    int waiting_ = -1; // a percentage not painted yet
};
