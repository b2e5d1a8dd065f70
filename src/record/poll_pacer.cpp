#include "record/poll_pacer.h"

#include <algorithm>

namespace {

// The first budget, before any speed is known: well below 2 ms even on a slow machine.
constexpr std::int64_t firstBudget = 4096;
constexpr std::int64_t maxBudget = std::int64_t(1) << 26;

} // namespace

PollPacer::PollPacer(std::chrono::nanoseconds interval)
    : m_interval(interval)
{
}

void PollPacer::Restart()
{
    m_lastOffset = -1;
}

std::int32_t PollPacer::Next(std::int32_t offset)
{
    const Clock::time_point now = Clock::now();
    if (m_lastOffset < 0 || offset >= m_lastOffset) {
        m_budget = std::min(m_budget ? m_budget : firstBudget, firstBudget);
    } else {
        const std::int64_t passed = m_lastOffset - offset;
        const std::int64_t elapsed = std::max<std::int64_t>((now - m_last).count(), 1);
        const std::int64_t aim = static_cast<std::int64_t>(static_cast<double>(passed)
            * static_cast<double>(m_interval.count()) / static_cast<double>(elapsed));
        // Grow at most eightfold per poll: one lucky measurement must not stretch the gap.
        m_budget
            = std::clamp<std::int64_t>(aim, 1, std::min(maxBudget, std::max<std::int64_t>(m_budget, 1) * 8));
    }
    m_last = now;
    m_lastOffset = offset;
    return static_cast<std::int32_t>(m_budget);
}
