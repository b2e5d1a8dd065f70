#pragma once

// What bench/player_run and bench/player_reference share: the time from a click on 検索開始 to
// the outcome message on the screen (its window exposed by the window system), over a number of
// runs, each answered with OK once it is there. scripts/bench-x starts both in turns.

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

class PlayerWatch : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    // Median milliseconds of `runs` clicks, the first one too, the click a player makes; printed
    // as "player ms: M" with every run. Negative when a run did not end at the message.
    static double TimeRuns(QWidget& window, QAbstractButton& start, int runs, const QString& outcome)
    {
        window.show();
        waitFor([&] {
            return window.windowHandle() && window.windowHandle()->isExposed() && window.isActiveWindow();
        });
        std::vector<double> times;
        for (int k = 0; k < runs; ++k) {
            PlayerWatch watch(outcome);
            const auto begin = Clock::now();
            start.click();
            if (!watch.exposed_ || !watch.answered_)
                return -1;
            times.push_back(std::chrono::duration<double, std::milli>(*watch.exposed_ - begin).count());
            // The window system settles between runs, as between a player's clicks.
            QTimer pause;
            pause.setSingleShot(true);
            pause.start(100);
            while (pause.isActive())
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        std::printf("player runs ms:");
        for (const double t : times)
            std::printf(" %.2f", t);
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        std::printf("\nplayer ms: %.3f\n", median);
        return median;
    }

private:
    explicit PlayerWatch(QString outcome)
        : outcome_(std::move(outcome))
    {
        qApp->installEventFilter(this);
    }
    ~PlayerWatch() override { qApp->removeEventFilter(this); }

    template <typename Done> static void waitFor(Done done)
    {
        QTimer bound;
        bound.setSingleShot(true);
        bound.start(10'000);
        while (!done() && bound.isActive())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::Expose || exposed_)
            return false;
        auto* window = qobject_cast<QWindow*>(receiver);
        if (!window || !window->isExposed())
            return false;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (box && box->windowHandle() == window && box->text() == outcome_) {
                exposed_ = Clock::now();
                QTimer::singleShot(0, box, [this, box] {
                    answered_ = true;
                    box->button(QMessageBox::Ok)->click();
                });
            }
        }
        return false;
    }

    QString outcome_;
    std::optional<Clock::time_point> exposed_;
    bool answered_ = false;
};
