#pragma once

#include <chrono>
#include <cstdint>

// Budgets for a scan's poll chosen by time: returned from the poll, they make the polls come
// about every `interval` of scanning whatever the speed of the machine.
//
//     PollPacer pacer;
//     hooks.poll = [&](std::int32_t offset) {
//         const std::int32_t budget = pacer.Next(offset);
//         pollQueue();
//         pacer.Polled();
//         return budget;
//     };
//
// The speed is measured from one Polled() to the next Next(), over the scanning alone: a poll
// that is slow itself (a busy window system) must not make the budgets shrink, or the polls
// would come ever more often and the scan would crawl.
//
// Call Restart() after anything slow in between (a modal dialog in the candidate hook), so its
// time does not count as scanning time.
class PollPacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit PollPacer(std::chrono::nanoseconds interval = std::chrono::milliseconds(2));

    // The budget to return from the poll made at `offset`. A poll before the last budget ran out
    // (a candidate's) gets what is left of it, so the polls still come where they were planned.
    std::int32_t Next(std::int32_t offset);
    // The poll's own work is done: scanning time starts again now.
    void Polled();
    void Restart();

private:
    std::chrono::nanoseconds interval_;
    Clock::time_point last_;
    std::int64_t lastOffset_ = -1;
    std::int64_t budget_ = 0;
    bool measured_ = false; // the last Next() read the clock
};
