#pragma once

#include <QProgressBar>

// The progress bar of a window that its task paints itself: a new position waits for the next
// paint of the window, where QProgressBar::setValue would repaint the bar at once by itself.
class TProgressBar : public QProgressBar {
    Q_OBJECT

public:
    using QProgressBar::QProgressBar;

    int Position() const { return value(); }
    void SetPosition(int position);
};
