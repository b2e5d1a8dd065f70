#include "record/poll_pacer.h"

#include <algorithm>

namespace {

// The first budget, before any speed is known: well below 2 ms even on a slow machine.
constexpr std::int64_t firstBudget = 4096;
constexpr std::int64_t maxBudget = std::int64_t(1) << 26;

} // namespace

PollPacer::PollPacer(std::chrono::nanoseconds interval)
    : interval_(interval)
{
}

void PollPacer::Restart()
{
    lastOffset_ = -1;
}

std::int32_t PollPacer::Next(std::int32_t offset)
{
    // A poll before the budget ran out (a candidate's) keeps the plan: what is left of the
    // budget, and no clock read, which would cost more than the offsets it covers.
    if (lastOffset_ >= 0 && offset < lastOffset_ && offset >= lastOffset_ - budget_) {
        measured_ = false;
        return static_cast<std::int32_t>(budget_ - (lastOffset_ - offset));
    }
    const Clock::time_point now = Clock::now();
    if (lastOffset_ < 0 || offset >= lastOffset_) {
        budget_ = std::min(budget_ ? budget_ : firstBudget, firstBudget);
    } else {
        const std::int64_t passed = lastOffset_ - offset;
        const std::int64_t elapsed = std::max<std::int64_t>((now - last_).count(), 1);
        const std::int64_t aim = static_cast<std::int64_t>(static_cast<double>(passed)
            * static_cast<double>(interval_.count()) / static_cast<double>(elapsed));
        // Grow at most eightfold per poll: one lucky measurement must not stretch the gap.
        budget_
            = std::clamp<std::int64_t>(aim, 1, std::min(maxBudget, std::max<std::int64_t>(budget_, 1) * 8));
    }
    last_ = now;
    lastOffset_ = offset;
    measured_ = true;
    return static_cast<std::int32_t>(budget_);
}

void PollPacer::Polled()
{
    // After a poll inside the plan the plan's own start still counts.
    if (measured_)
        last_ = Clock::now();
    measured_ = false;
}
