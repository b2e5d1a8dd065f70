#pragma once

#include <chrono>
#include <cstdint>

// Budgets for a scan's poll chosen by time: returned from the poll, they make the polls come
// about every `interval` whatever the speed of the machine.
//
//     PollPacer pacer;
//     hooks.poll = [&](std::int32_t offset) { pollQueue(); return pacer.Next(offset); };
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
    void Restart();

private:
    std::chrono::nanoseconds interval_;
    Clock::time_point last_;
    std::int64_t lastOffset_ = -1;
    std::int64_t budget_ = 0;
};
